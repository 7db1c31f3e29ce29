#include "internal/base/platform/interrupted_removal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "internal/base/platform/files.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

bool isEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }

// An interruption that comes between the making of a name and its holding
// (here, at the worst moment, raised by the maker itself) waits for the
// holding and then removes the name.
TEST(InterruptedRemoval, AnInterruptionWhileANameIsMadeRemovesIt) {
  ScratchDir dir;
  const std::string parent = dir.file("parent");
  std::filesystem::create_directories(parent);
  EXPECT_EXIT(
      {
        RemovedOnInterrupt held;
        {
          const NameBeingMade making;
          const auto made = makeUniqueFolder(parent + "/run-");
          if (!made) std::_Exit(3);
          ::raise(SIGINT);
          held = RemovedOnInterrupt(*made);
        }
        std::_Exit(4);  // not reached: the interruption ends the program
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(isEmpty(parent));
}

// Raised from another thread, the interruption is handled there and waits
// for the thread that is making a name.
TEST(InterruptedRemoval, AnInterruptionOnAnotherThreadWaitsForTheName) {
  ScratchDir dir;
  const std::string parent = dir.file("parent");
  std::filesystem::create_directories(parent);
  EXPECT_EXIT(
      {
        RemovedOnInterrupt held;
        std::thread interrupter;
        {
          const NameBeingMade making;
          const auto made = makeUniqueFolder(parent + "/run-");
          if (!made) std::_Exit(3);
          interrupter = std::thread([] { ::kill(::getpid(), SIGINT); });
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          held = RemovedOnInterrupt(*made);
        }
        interrupter.join();  // the handler, on that thread, ends the program
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(isEmpty(parent));
}

TEST(InterruptedRemoval, AReleasedNameStays) {
  ScratchDir dir;
  const std::string parent = dir.file("parent");
  std::filesystem::create_directories(parent);
  EXPECT_EXIT(
      {
        const auto made = makeUniqueFolder(parent + "/run-");
        if (!made) std::_Exit(3);
        RemovedOnInterrupt held(*made);
        held.release();
        ::raise(SIGINT);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_FALSE(isEmpty(parent));
}

}  // namespace
}  // namespace base
