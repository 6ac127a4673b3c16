// A cooperative stop for a running calculation. The window's stop command, zanvel-calc's
// signals and time limit and a fuzz target's timer ask for it from another thread (or a signal
// handler); the engine's long loops check it and leave by an exception, so the stack keeps
// what it holds at that moment.
#pragma once

#include <atomic>
#include <stdexcept>

namespace zanvel {

// Thrown out of the evaluation at the first check after a stop was requested.
class CalculationStopped : public std::runtime_error {
 public:
  CalculationStopped();
};

// Where a run's stop request comes from. A request stays until Reset; a run given a source
// of its own (RunOptions::stop) neither resets nor consumes it, so a request made just before
// the run starts is not lost.
class StopSource {
 public:
  // Safe from any thread and from a signal handler.
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  void Reset() noexcept { requested_.store(false, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "Request must be signal-safe");
};

namespace detail {
extern StopSource defaultStop;
extern StopSource* currentStop;  // the running calculation's source; set by the run
[[noreturn]] void ThrowStopped();
}  // namespace detail

// The engine's own source, for runs given none: a run that uses it resets it as it starts, so
// a caller that may race with that start should repeat its request.
inline void RequestStop() noexcept {
  detail::defaultStop.Request();
}
inline void ClearStopRequest() noexcept {
  detail::defaultStop.Reset();
}
inline bool StopRequested() noexcept {
  return detail::defaultStop.Requested();
}

// Throw CalculationStopped when the running calculation's source has a request: two loads,
// cheap enough for the innermost loops.
inline void CheckStop() {
  if (detail::currentStop->Requested()) detail::ThrowStopped();
}

}  // namespace zanvel
