/*
 * Adds no task routes; the server passed in is left unchanged.
 */
#include "standin/server.h"

namespace standin {

void installTaskRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
