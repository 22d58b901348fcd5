// The second thread's runner: each task runs on a thread of its own, one at
// a time in the order handed over, and is done, with everything it wrote
// visible, once wait() returns; the thread may sleep between tasks and must
// be woken; the object's end waits for a task still running. Built with
// ThreadSanitizer, the plain counters below also show a missing
// happens-before between the two threads.
#include "core/engine/file_finisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace parlune::test {
namespace {

using namespace std::chrono_literals;

TEST(FileFinisherTest, EachTaskIsDoneWhenWaitReturns) {
  FileFinisher finisher;
  std::vector<int> order;  // written by the second thread, read here
  for (int i = 0; i < 2000; ++i) {
    finisher.start([&order, i] { order.push_back(i); });
    finisher.wait();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(i) + 1);
    ASSERT_EQ(order.back(), i);
  }
}

TEST(FileFinisherTest, TasksRunOnOneOtherThread) {
  FileFinisher finisher;
  std::thread::id first;
  std::thread::id second;
  finisher.start([&first] { first = std::this_thread::get_id(); });
  finisher.wait();
  finisher.start([&second] { second = std::this_thread::get_id(); });
  finisher.wait();
  EXPECT_NE(first, std::this_thread::get_id());
  EXPECT_EQ(first, second);
}

// Far beyond the spinning time: the waiting side goes to sleep and must be
// woken by the task's end, and the idle thread must be woken by a new task.
TEST(FileFinisherTest, SleepingSidesAreWoken) {
  FileFinisher finisher;
  int done = 0;
  for (int i = 0; i < 3; ++i) {
    finisher.start([&done] {
      std::this_thread::sleep_for(20ms);
      ++done;
    });
    finisher.wait();
    EXPECT_EQ(done, i + 1);
    std::this_thread::sleep_for(20ms);  // the thread waits for work meanwhile
  }
}

TEST(FileFinisherTest, TheEndWaitsForARunningTask) {
  bool finished = false;
  {
    FileFinisher finisher;
    finisher.start([&finished] {
      std::this_thread::sleep_for(30ms);
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

// Work shared out: one part on the calling thread, the other on the
// finisher's (or after it, without one); both are done on return, and what
// either part throws reaches the caller only then.
TEST(RunSideBySideTest, BothPartsAreDoneAndWhatEitherThrowsComesBack) {
  FileFinisher finisher;
  for (FileFinisher* f : {&finisher, static_cast<FileFinisher*>(nullptr)}) {
    SCOPED_TRACE(f != nullptr ? "two threads" : "one thread");
    std::thread::id here, there;
    RunSideBySide(
        f, [&] { here = std::this_thread::get_id(); }, [&] { there = std::this_thread::get_id(); });
    EXPECT_EQ(here, std::this_thread::get_id());
    EXPECT_EQ(there != here, f != nullptr);

    bool thereDone = false;
    EXPECT_THROW(RunSideBySide(
                     f, [] { throw std::runtime_error("here"); },
                     [&] {
                       std::this_thread::sleep_for(20ms);
                       thereDone = true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(thereDone, f != nullptr);  // alone, the part after the throw never runs
    EXPECT_THROW(RunSideBySide(
                     f, [] {}, [] { throw std::bad_alloc(); }),
                 std::bad_alloc);
  }
  // The finisher is idle again and takes the next task.
  bool ran = false;
  finisher.start([&ran] { ran = true; });
  finisher.wait();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace parlune::test
