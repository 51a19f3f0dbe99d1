#pragma once

// What a call that can fail gives back: its value, or why not. The failure carries a kind for
// the caller to act on and one English sentence for the user; `detail` keeps the system's own
// words when it gave any, so that a program speaking another language can still quote them.
// A reader that names places in what it read (a show, an order, a font) also gives the place:
// the item and the field its message names, or the line. A failure of the system's own also
// keeps its errno, for a program that words the reason itself.

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace tvk {

template <typename Kind>
struct Failure {
    Failure(Kind kind, std::string message, std::string detail = {}, std::size_t item = 0,
            std::string field = {}, std::size_t zone = 0)
        : kind(kind),
          message(std::move(message)),
          detail(std::move(detail)),
          item(item),
          field(std::move(field)),
          zone(zone) {}

    Kind kind;
    std::string message;
    std::string detail;
    // Where what was read is wrong, as the message names it: the item (from 1; 0 when the
    // failure is about no one item), the field's JSON name (empty when none), and for a show with
    // zones the item's zone (from 1; 0 when none).
    std::size_t item = 0;
    std::string field;
    std::size_t zone = 0;
    // For a text read line by line, the line that is wrong (from 1; 0 when none).
    int line = 0;
    // The errno value behind the failure (0 when none); `detail` then holds its words.
    int systemError = 0;
};

// `what` failed for the system's `error` (an errno value): its words end the message and are kept
// as the detail.
template <typename Kind>
Failure<Kind> SystemFailure(Kind kind, const std::string& what, int error) {
    std::string words = std::generic_category().message(error);
    Failure<Kind> failure{kind, what + ": " + words, words};
    failure.systemError = error;
    return failure;
}

// `Fail` is Failure<Kind> or a type made from it that says more (the reader's refusal codes).
template <typename T, typename Kind, typename Fail = Failure<Kind>>
class [[nodiscard]] Result {
  public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Fail failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}
    Result(Failure<Kind> failure) requires(!std::is_same_v<Fail, Failure<Kind>>)
        : outcome_(std::in_place_index<1>, Fail(std::move(failure))) {}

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
    const Fail& Error() const { return std::get<1>(outcome_); }
    Kind ErrorKind() const { return Error().kind; }
    const std::string& Message() const { return Error().message; }

  private:
    std::variant<T, Fail> outcome_;
};

// What a call that gives back nothing else gives back: whether it failed, and why.
template <typename Kind, typename Fail>
class [[nodiscard]] Result<void, Kind, Fail> {
  public:
    Result() = default;  // done
    Result(Fail failure) : failure_(std::move(failure)) {}
    Result(Failure<Kind> failure) requires(!std::is_same_v<Fail, Failure<Kind>>)
        : failure_(Fail(std::move(failure))) {}

    bool Ok() const { return !failure_; }
    explicit operator bool() const { return Ok(); }

    // Only when not Ok().
    const Fail& Error() const { return *failure_; }
    Kind ErrorKind() const { return Error().kind; }
    const std::string& Message() const { return Error().message; }

  private:
    std::optional<Fail> failure_;
};

}  // namespace tvk
