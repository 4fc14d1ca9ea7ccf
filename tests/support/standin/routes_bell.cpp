/*
 * Installs no routes; the server is left as it is.
 */
#include "standin/server.h"

namespace standin {

void installBellRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
