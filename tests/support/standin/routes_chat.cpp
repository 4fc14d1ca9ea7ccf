#include "standin/server.h"

namespace standin {

void installChatRoutes(Server &server) { Q_UNUSED(server); }

}  // namespace standin
