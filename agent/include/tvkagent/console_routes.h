#pragma once

// What the web console asks of the agent beyond the orders and the state: the current show to
// edit (GET /api/show), a show's frames without sending them to the board (POST /api/preview,
// see preview.h) and every board the broker knows (GET /api/boards, see boards.h). The console
// routes them with the rest (http_console.h).

#include <atomic>
#include <functional>
#include <string>

#include "tvkagent/boards.h"
#include "tvkagent/orders.h"

namespace tvk {

struct ConsoleSources {
    const OrderReader& reader;
    std::function<std::string()> currentShow;  // the show that plays, as JSON; empty before any
    const BoardDirectory& boards;
    const std::atomic<bool>& stopping;         // set when the agent ends: running previews give up
    std::function<show::ValueTable()> values;  // the values as the board has them now
};

}  // namespace tvk
