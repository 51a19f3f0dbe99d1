#include "tvkagent/order_desk.h"

#include <cstdio>

namespace tvk {

OrderOutcome OrderDesk::Take(OrderKind kind, std::string_view payload, bool retained) {
    const bool keepsShow = kind == OrderKind::Show || kind == OrderKind::Text;
    if (retained && !keepsShow) return {};
    OrderRead read = reader_.Read(kind, payload);
    if (!read.Accepted()) {
        Refuse(read.message);
        return {read.error, read.message};
    }
    std::lock_guard lock(mutex_);
    std::string error;
    if (auto* show = std::get_if<ShowOrder>(&read.order)) {
        if (retained && show->source == currentShow_) return {};
        if (store_.Save(show->source) != StoreError::None) {
            error = "the show plays but cannot be kept in " + store_.ShowPath().string();
            std::fprintf(stderr, "tvkd: %s\n", error.c_str());
        }
        currentShow_ = show->source;
    }
    sign_.Submit(std::move(read.order));
    sign_.SetError(error);
    return {};
}

void OrderDesk::Refuse(std::string message) {
    std::fprintf(stderr, "tvkd: refused: %s\n", message.c_str());
    sign_.SetError(std::move(message));
}

}  // namespace tvk
