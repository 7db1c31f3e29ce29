// The names a program gives its output files in a folder by a running
// number from 1: "part_001.wav", "slide_0001.png". The number is zero-filled
// to a width and takes more digits from 10^width on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct NumberedNames {
  std::string_view prefix;
  int width;
  std::string_view suffix;
};

std::string numberedName(const NumberedNames& names, int64_t number);

// The number that names gives this name, or nullopt when the name is not
// exactly one of its names ("part_01.wav" and "part_0001.wav" are not).
std::optional<int64_t> numberOf(const NumberedNames& names, std::string_view name);

// Removes the files of dir whose names are names of numbers above last: what
// an earlier, longer run into the same folder wrote. Every other name stays,
// and a file that cannot be removed (a folder) is left as it is.
void removeNumberedAbove(const std::string& dir, const NumberedNames& names, int64_t last);

}  // namespace base
