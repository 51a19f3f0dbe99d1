#pragma once

// What the web console asks of the agent beyond the orders and the state: the current show to
// edit (GET /api/show), a show's frames without sending them to the board (POST /api/preview,
// see preview.h), every board the broker knows (GET /api/boards, see boards.h) and the font
// (GET /api/font, see console_font.h). The console routes them with the rest (http_console.h).

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tvkagent/boards.h"
#include "tvkagent/draft_values.h"
#include "tvkagent/orders.h"

namespace tvk::agent {

struct ConsoleSources {
    const OrderReader& reader;
    std::function<std::string()> currentShow;  // the show that plays, as JSON; empty before any
    const BoardDirectory& boards;
    const std::atomic<bool>& stopping;         // set when the agent ends: running previews give up
    std::function<show::ValueTable()> values;  // the values as the board has them now
    // What came last on a topic a draft's value takes (see draft_values.h), and the ask to
    // listen to such topics.
    std::function<std::optional<DraftValues::Heard>(const std::string& topic)> draftValue;
    std::function<void(const std::vector<std::string>& topics)> watchDraft;
};

}  // namespace tvk::agent
