#pragma once

// What the web console asks of the agent beyond the orders: the current show to edit
// (GET /api/show), a show's frames without sending them to the board (POST /api/preview, see
// preview.h) and every board the broker knows (GET /api/boards, see boards.h).

#include "tvkagent/boards.h"
#include "tvkagent/orders.h"
#include "tvkagent/show_store.h"

namespace httplib {
class Server;
}

namespace tvk {

struct ConsoleSources {
    const OrderReader& reader;
    const ShowStore& store;
    const BoardDirectory& boards;
};

// Adds the routes to `server`; the sources must outlive it.
void RouteConsoleRequests(httplib::Server& server, ConsoleSources sources);

}  // namespace tvk
