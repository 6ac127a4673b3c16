// Work handed to helper threads and taken back in order: every job done once, by a helper or
// by the owner, given back in the order submitted, its failure thrown where it is taken, and
// the jobs not begun dropped when the work ends early.
#include "platform/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zanvel {
namespace {

struct Job {
  std::size_t id = 0;
  unsigned spin = 0;  // microseconds the work takes
  std::size_t result = 0;
  std::size_t worker = 99;
  int runs = 0;
};

void Spin(unsigned microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST(OrderedWork, JobsComeBackInOrderEachDoneOnce) {
  for (const std::size_t helpers : {0u, 1u, 4u}) {
    std::mt19937 random(static_cast<unsigned>(helpers));
    std::vector<Job> jobs(3000);
    for (std::size_t i = 0; i < jobs.size(); ++i)
      jobs[i] = {i, static_cast<unsigned>(random() % 40)};
    OrderedWork<Job> work(helpers, [](Job& job, std::size_t worker) {
      Spin(job.spin);
      job.result = job.id * 3 + 1;
      job.worker = worker;
      ++job.runs;
    });
    ASSERT_EQ(work.Helpers(), helpers);
    // At most eight jobs out at a time, as the read-ahead keeps its window; sometimes one is
    // taken back as soon as it is done, sometimes all that are out.
    std::size_t submitted = 0, taken = 0;
    while (taken < jobs.size()) {
      while (submitted < jobs.size() && work.Pending() < 8)
        work.Submit(jobs[submitted++]);
      const bool drain = random() % 3 == 0;
      do {
        Job& job = work.Take();
        ASSERT_EQ(&job, &jobs[taken]) << helpers << " helpers";
        EXPECT_EQ(job.result, taken * 3 + 1);
        ++taken;
      } while (drain && work.Pending() > 0);
    }
    std::size_t byOwner = 0;
    for (const Job& job : jobs) {
      EXPECT_EQ(job.runs, 1) << helpers << " helpers, job " << job.id;
      EXPECT_LE(job.worker, helpers);
      byOwner += job.worker == 0 ? 1 : 0;
    }
    if (helpers == 0) {
      EXPECT_EQ(byOwner, jobs.size());
    }
  }
}

TEST(OrderedWork, AFailureIsThrownWhereItsJobIsTaken) {
  for (const std::size_t helpers : {0u, 3u}) {
    std::vector<Job> jobs(40);
    OrderedWork<Job> work(helpers, [](Job& job, std::size_t) {
      ++job.runs;
      if (job.id % 7 == 3) throw std::runtime_error("job " + std::to_string(job.id));
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      jobs[i].id = i;
      work.Submit(jobs[i]);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (i % 7 == 3) {
        EXPECT_THROW(work.Take(), std::runtime_error) << helpers << " helpers, job " << i;
      } else {
        EXPECT_EQ(&work.Take(), &jobs[i]) << helpers << " helpers";
      }
    }
    EXPECT_EQ(work.Pending(), 0u);
  }
}

TEST(OrderedWork, EndingEarlyDropsWhatNoHelperBegan) {
  // Helpers held in their first jobs while more are submitted; the work ends with all of them
  // pending: the jobs begun are finished, the others never run, and nothing runs afterwards.
  std::vector<Job> jobs(10000);
  std::atomic<int> begun{0};
  std::atomic<bool> release{false};
  {
    OrderedWork<Job> work(2, [&](Job& job, std::size_t) {
      ++begun;
      while (!release.load())
        std::this_thread::yield();
      ++job.runs;
    });
    for (Job& job : jobs)
      work.Submit(job);
    while (begun.load() < 2)
      std::this_thread::yield();
    release = true;
  }
  int ran = 0;
  for (const Job& job : jobs) {
    EXPECT_LE(job.runs, 1);
    ran += job.runs;
  }
  EXPECT_EQ(ran, begun.load());
  EXPECT_GE(ran, 2);
  EXPECT_LT(ran, 10000);
}

}  // namespace
}  // namespace zanvel
