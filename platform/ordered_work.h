// Work handed to helper threads and taken back in the order it was handed over: the read-ahead's
// pieces, the trace's batches of lines. One thread, the owner, submits jobs and takes them back;
// the helpers do them, oldest first. When the object goes, jobs not begun are dropped, those
// begun are finished, and the helpers are joined.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/assert.h"

namespace zanvel {

template <class Job>
class OrderedWork {
 public:
  // work(job, worker) does a job: worker 1 to `helpers` is a helper thread, 0 the owner.
  using Work = std::function<void(Job&, std::size_t worker)>;

  // Starts up to `helpers` threads: fewer where the system gives no more (none at all is no
  // error: the owner then does every job as it takes it).
  OrderedWork(std::size_t helpers, Work work) : work_(std::move(work)) {
    for (std::size_t i = 1; i <= helpers; ++i) {
      try {
        threads_.emplace_back([this, i] { Serve(i); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  ~OrderedWork() {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
      jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(begun_), jobs_.end());
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // The helper threads that started.
  std::size_t Helpers() const { return threads_.size(); }
  // Jobs submitted and not yet taken back.
  std::size_t Pending() const { return pending_; }

  // Hand a job over; it must stay until it is taken back (or this object goes). A helper that
  // waits for work is woken, and only then.
  void Submit(Job& job) {
    bool wake;
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(Entry{&job, false, nullptr});
      wake = idle_ > 0;
    }
    ++pending_;
    if (wake) work_ready_.notify_one();
  }

  // Whether the oldest job pending is done, so that Take would not wait.
  bool OldestDone() {
    ZANVEL_ASSERT(pending_ > 0);
    const std::lock_guard lock(mutex_);
    return jobs_.front().done;
  }

  // The oldest job pending, done: done here when no helper has begun it, else waited for. What
  // its work threw is thrown here, the job taken back all the same.
  Job& Take() {
    ZANVEL_ASSERT(pending_ > 0);
    --pending_;
    std::unique_lock lock(mutex_);
    Entry& oldest = jobs_.front();
    Job& job = *oldest.job;
    if (begun_ == 0) {
      jobs_.pop_front();
      lock.unlock();
      work_(job, 0);
      return job;
    }
    if (!oldest.done) {
      owner_waits_ = true;
      taken_ready_.wait(lock, [&] { return oldest.done; });
      owner_waits_ = false;
    }
    const std::exception_ptr failure = oldest.failure;
    jobs_.pop_front();
    --begun_;
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    return job;
  }

 private:
  struct Entry {
    Job* job;
    bool done = false;
    std::exception_ptr failure;
  };

  void Serve(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (begun_ == jobs_.size() && !ending_) {
        ++idle_;
        work_ready_.wait(lock, [&] { return begun_ < jobs_.size() || ending_; });
        --idle_;
      }
      if (ending_) return;
      // Begun jobs are the oldest ones: a job is taken back only once it is done, so none
      // before this one is still waiting, and the entry stays where it is until then.
      Entry& entry = jobs_[begun_++];
      lock.unlock();
      std::exception_ptr failure;
      try {
        work_(*entry.job, worker);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      entry.done = true;
      entry.failure = failure;
      if (owner_waits_ && &entry == &jobs_.front()) taken_ready_.notify_one();
    }
  }

  const Work work_;
  std::mutex mutex_;
  std::condition_variable work_ready_;   // helpers wait here for a job
  std::condition_variable taken_ready_;  // the owner waits here for the oldest job
  std::deque<Entry> jobs_;               // pending, oldest first; the first begun_ are begun
  std::size_t begun_ = 0;
  std::size_t idle_ = 0;  // helpers waiting for a job
  bool owner_waits_ = false;
  bool ending_ = false;
  std::size_t pending_ = 0;  // the owner's own count
  std::vector<std::thread> threads_;
};

}  // namespace zanvel
