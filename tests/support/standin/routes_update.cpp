/*
 * Adds no update routes; the server passed in is left unchanged.
 */
#include "standin/server.h"

namespace standin {

void installUpdateRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
