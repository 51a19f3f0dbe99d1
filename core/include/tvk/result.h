#pragma once

// What a call that can fail gives back: its value, or why not. The failure carries a kind for
// the caller to act on and one English sentence for the user; `detail` keeps the system's own
// words when it gave any, so that a program speaking another language can still quote them.

#include <string>
#include <utility>
#include <variant>

namespace tvk {

template <typename Kind>
struct Failure {
    Failure(Kind kind, std::string message, std::string detail = {})
        : kind(kind), message(std::move(message)), detail(std::move(detail)) {}

    Kind kind;
    std::string message;
    std::string detail;
};

template <typename T, typename Kind>
class [[nodiscard]] Result {
  public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<Kind> failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() & { return std::get<0>(outcome_); }
    const T& Value() const& { return std::get<0>(outcome_); }
    T&& Value() && { return std::get<0>(std::move(outcome_)); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Only when not Ok().
    const Failure<Kind>& Error() const { return std::get<1>(outcome_); }
    Kind ErrorKind() const { return Error().kind; }
    const std::string& Message() const { return Error().message; }

  private:
    std::variant<T, Failure<Kind>> outcome_;
};

}  // namespace tvk
