// The stack's steps in bulk, ErrorFlag's named steps, and the rule of one run at a
// time on one thread: for the engine's own sources and its tests.
#pragma once

#include <cstddef>

#include "platform/extended.h"

namespace zanvel {

// The flag itself; the engine changes it only through the steps below.
extern bool ErrorFlag;

// A failure showed its message.
inline void SetErrorFlag() {
  ErrorFlag = true;
}
// A successful pop, ClearStack, and a run as it starts.
inline void ClearErrorFlag() {
  ErrorFlag = false;
}

// Marks the life of one run. In the builds with assertions it checks that no other run is
// going and that, while it goes, only its own thread touches the stack.
class RunScope {
 public:
  RunScope();
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

#ifdef ZANVEL_ASSERTIONS
// Fails when a run is going on another thread than the caller's.
void AssertEngineThread();
#else
inline void AssertEngineThread() {}
#endif

// PushValue for each of the n values, in order.
void PushValues(const Extended* values, std::size_t n);

// PopValue up to `most` times, into out[0], out[1], ... (the top first); returns how many
// were popped. Stops at the bottom without a message; ErrorFlag is cleared when any was.
std::size_t PopValues(Extended* out, std::size_t most);

}  // namespace zanvel
