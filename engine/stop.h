// A cooperative stop for a running calculation. The window's stop command and zanvel-calc's
// time limit ask for it from another thread (or a signal handler); the engine's long loops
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

namespace detail {
extern std::atomic<bool> stopRequested;
static_assert(std::atomic<bool>::is_always_lock_free, "RequestStop must be signal-safe");
[[noreturn]] void ThrowStopped();
}  // namespace detail

// Ask the running calculation to stop at its next check. Safe from any thread and from a
// signal handler. A request stays until ClearStopRequest; CalculationRun clears it when it
// starts, so a caller that may race with that start should repeat its request.
inline void RequestStop() noexcept {
  detail::stopRequested.store(true, std::memory_order_relaxed);
}
inline void ClearStopRequest() noexcept {
  detail::stopRequested.store(false, std::memory_order_relaxed);
}
inline bool StopRequested() noexcept {
  return detail::stopRequested.load(std::memory_order_relaxed);
}

// Throw CalculationStopped when a stop was requested: one relaxed load, cheap enough for the
// innermost loops.
inline void CheckStop() {
  if (StopRequested()) detail::ThrowStopped();
}

}  // namespace zanvel
