#include "standin/routes_chat_runs.h"
#include "standin/server.h"

namespace standin {

void installChatRoutes(Server &server) {
    // Threads and runs that really run (routes_chat_runs.cpp).
    installChatRunRoutes(server);
}

}  // namespace standin
