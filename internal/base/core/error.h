// Errors are values: an Error carries the whole message text, and each layer
// that adds context puts its phrase in front ("failed to x: " + cause).
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace base {

struct Error {
  std::string message;
};

template <typename T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// Prefixes the cause's text with context: wrap("failed to x", e) -> "failed to x: <e>".
inline std::unexpected<Error> wrap(std::string_view context, const Error& cause) {
  return fail(std::string(context) + ": " + cause.message);
}

// The text of an errno value as the platform's error strings read in
// messages: lower case first letter ("no such file or directory").
std::string systemErrorText(int errnum);

}  // namespace base

// Evaluates a Result expression; on failure returns its error from the
// enclosing function, else yields the value (a GNU statement expression,
// which g++ and clang both take).
#define TRY(expr)                                                  \
  __extension__({                                                  \
    auto&& try_result_ = (expr);                                   \
    if (!try_result_) return std::unexpected(try_result_.error()); \
    std::move(*try_result_);                                       \
  })

// The same for Result<void>.
#define TRY_VOID(expr)                                             \
  do {                                                             \
    auto&& try_result_ = (expr);                                   \
    if (!try_result_) return std::unexpected(try_result_.error()); \
  } while (0)
