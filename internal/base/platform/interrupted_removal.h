// Names removed when the program is interrupted (Ctrl-C, a request to
// terminate, a closed terminal) while it holds them: the temporary files
// and the scratch folder of a run, which a normal end removes itself but an
// interruption would leave behind. The interruption then ends the program
// as it would have without them.
#pragma once

#include <string>

namespace base {

// Holds a name until released (by its destructor or by release()); that
// never removes it. Files are removed before folders, so that a folder
// emptied of its held files goes too. A name that cannot be held (too many
// at once, too long) is left to the program's normal end.
class RemovedOnInterrupt {
 public:
  RemovedOnInterrupt() = default;
  explicit RemovedOnInterrupt(const std::string& path);
  RemovedOnInterrupt(RemovedOnInterrupt&& other) noexcept;
  RemovedOnInterrupt& operator=(RemovedOnInterrupt&& other) noexcept;
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;
  ~RemovedOnInterrupt();

  void release();

 private:
  int slot_ = -1;
};

// Lives on the stack around the making of a name and the holding of it
// (made, then given to a RemovedOnInterrupt), so that no interruption falls
// between the two: one that comes meanwhile waits until this ends (a second
// at most), and is kept off this thread, which it would otherwise wait for.
class NameBeingMade {
 public:
  NameBeingMade();
  NameBeingMade(const NameBeingMade&) = delete;
  NameBeingMade& operator=(const NameBeingMade&) = delete;
  ~NameBeingMade();
};

}  // namespace base
