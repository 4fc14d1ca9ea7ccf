/*
 * Adds no stock routes; the server passed in is left unchanged.
 */
#include "standin/server.h"

namespace standin {

void installStockRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
