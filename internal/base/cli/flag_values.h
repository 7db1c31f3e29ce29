// Reading option values, shared by both option parsers: switches, integers
// with base prefixes, real numbers, and the value words of the usage texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "internal/base/cli/option_table.h"

namespace base {

enum class ValueError { None, Syntax, Range };

// "string", "int", "float", "duration", or "" for a switch.
const char* valueWord(FlagKind kind);

// 1, t, T, TRUE, true, True and their false forms.
ValueError parseBool(std::string_view s, bool& out);

// Decimal, or with a base prefix (0x, 0o, 0b, or a leading 0 for octal);
// underscores only between digits after a prefix.
ValueError parseInt(std::string_view s, int64_t& out);

// Decimal, exponent or hexadecimal notation, inf, infinity and nan.
ValueError parseFloat(std::string_view s, double& out);

}  // namespace base
