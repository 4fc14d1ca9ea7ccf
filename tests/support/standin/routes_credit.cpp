/*
 * Adds no credit routes; the server passed in is left unchanged.
 */
#include "standin/server.h"

namespace standin {

void installCreditRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
