// A cooperative stop for a running calculation. The window's stop command, zanvel-calc's
// signals and time limit and a fuzz target's timer ask for it from another thread (or a signal
// handler) through the source the run was given (RunOptions::stop); the engine's long loops
// check it and leave by an exception, so the stack keeps what it holds at that moment.
#pragma once

#include <atomic>
#include <stdexcept>

namespace zanvel {

// Thrown out of the evaluation at the first check after a stop was requested.
class CalculationStopped : public std::runtime_error {
 public:
  CalculationStopped();
};

// Where a run's stop request comes from: its owner's (the window's, zanvel-calc's, a test's).
// A request stays until its owner resets it; a run neither resets nor consumes it, so a
// request made just before the run starts is not lost.
class StopSource {
 public:
  // Safe from any thread and from a signal handler. Ordered with the owner's other
  // sequentially consistent steps (a signal's number stored before its request).
  void Request() noexcept { requested_.store(true); }
  void Reset() noexcept { requested_.store(false); }
  // Cheap enough for the innermost loops.
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "Request must be signal-safe");
};

// Throw CalculationStopped when `source` has a request: for a search outside a run that its
// caller times or interrupts (the warnings).
void CheckStop(const StopSource& source);

namespace detail {
[[noreturn]] void ThrowStopped();
}  // namespace detail

}  // namespace zanvel
