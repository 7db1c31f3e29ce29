// Keeping secrets out of messages: a service that echoes what it was sent
// (a key, a token) must not make it appear on the screen or in a log.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

// Shorter secrets are left alone: they cannot be told from the letters of
// ordinary words ("k" in "make"), and no real key or token is that short.
inline constexpr size_t kMinSecretSize = 4;

// text with every occurrence of each secret replaced by "[redacted]";
// longer secrets first, so that one holding another leaves no part of itself
// behind.
std::string redactSecrets(std::string text, std::initializer_list<std::string_view> secrets);

// redactSecrets for a text that a length limit cut short: a secret's first
// kMinSecretSize or more bytes that end it, the rest of the secret cut away,
// are redacted too.
std::string redactCutSecrets(std::string text, std::initializer_list<std::string_view> secrets);

}  // namespace base
