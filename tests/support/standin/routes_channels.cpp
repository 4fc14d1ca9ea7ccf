/*
 * Adds no routes to the server it is given.
 */
#include "standin/server.h"

namespace standin {

void installChannelRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
