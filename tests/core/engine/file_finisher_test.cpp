// The second thread's runner: each task runs on a thread of its own, one at
// a time in the order handed over, and is done, with everything it wrote
// visible, once wait() returns; the thread may sleep between tasks and must
// be woken; the object's end waits for a task still running. Built with
// ThreadSanitizer, the plain counters below also show a missing
// happens-before between the two threads.
#include "core/engine/file_finisher.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace parlune::test
