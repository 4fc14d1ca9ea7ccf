/*
 * Adds no MCP routes; the server passed in is left unchanged.
 */
#include "standin/server.h"

namespace standin {

void installMcpRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
