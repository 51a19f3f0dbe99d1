#pragma once

// Where orders come in, from MQTT and HTTP alike: each is read and checked, a new show is kept in
// the state folder, and then it is handed to the sign. A refused order is noted as the sign's
// last error and changes nothing.

#include <mutex>
#include <string>
#include <string_view>

#include "tvkagent/orders.h"
#include "tvkagent/show_store.h"
#include "tvkagent/sign.h"

namespace tvk {

struct OrderOutcome {
    OrderError error = OrderError::None;
    std::string message;

    bool Accepted() const { return error == OrderError::None; }
};

class OrderDesk {
  public:
    OrderDesk(OrderReader reader, ShowStore store, Sign& sign, std::string keptShow = {})
        : reader_(std::move(reader)),
          store_(std::move(store)),
          sign_(sign),
          currentShow_(std::move(keptShow)) {}

    // `retained`: a message the broker kept, which comes again on every subscription. A kept
    // show or text equal to the one playing is let be, so that reconnecting does not start the
    // show over; kept alerts and commands are old news and are passed over.
    OrderOutcome Take(OrderKind kind, std::string_view payload, bool retained = false);
    void Refuse(std::string message);

  private:
    OrderReader reader_;
    ShowStore store_;
    Sign& sign_;
    std::mutex mutex_;         // one order at a time, so the kept show is the last one played
    std::string currentShow_;  // as kept in the state folder
};

}  // namespace tvk
