// What --quiet leaves of a run's progress: the warnings. Lines reach the
// stream below whole, and only those that begin "Warning: ", as every
// warning of the tool does; every other line is dropped as it is written,
// so nothing is held but the start of the current line.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace dubcast {

class WarningsOnlyBuffer : public std::streambuf {
 public:
  explicit WarningsOnlyBuffer(std::ostream& out) : out_(out) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;

 private:
  void put(char c);

  std::ostream& out_;
  std::string line_;  // the current line while it may still be a warning
  bool dropping_ = false;
};

// An ostream over a WarningsOnlyBuffer.
struct WarningsOnly {
  WarningsOnlyBuffer buffer;
  std::ostream stream{&buffer};

  explicit WarningsOnly(std::ostream& out) : buffer(out) {}
};

}  // namespace dubcast
