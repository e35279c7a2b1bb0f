#pragma once
// A value or an error text: the engine's answer to bad data (a level file, a script, a settings database).
// Programmer misuse is an assert instead; no exception crosses the engine's surface.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tz {

struct Error {
    std::string message;
};

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() {
        assert(ok());
        return std::get<T>(state_);
    }
    const T& value() const {
        assert(ok());
        return std::get<T>(state_);
    }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }

    const std::string& error() const {
        assert(!ok());
        return std::get<Error>(state_).message;
    }

  private:
    std::variant<T, Error> state_;
};

} // namespace tz
