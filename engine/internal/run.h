// The state of one run for its length: who owns the stack, what stops it, who is told of its
// steps and where its messages go. The engine's routines reach it through CurrentRun; there is
// one at a time, made by the run itself (engine/run.cpp) and gone when it returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/internal/stack.h"
#include "engine/stop.h"
#include "platform/message.h"

namespace zanvel {

class EvaluationObserver;

class RunContext {
 public:
  // `stop`: what the run's loops check; `observer`: told of every step, or none; `messages`:
  // where each message is recorded as it is shown, then handed to `sink` if there is one.
  RunContext(const StopSource& stop, EvaluationObserver* observer,
             std::vector<std::string>& messages, const MessageSink& sink)
      : stop_(&stop), observer_(observer), messages_(&messages), sink_(&sink) {}

  const StopSource& Stop() const { return *stop_; }
  EvaluationObserver* Observer() const { return observer_; }
  // Show a message (CP932) and return when it has been seen.
  void Show(std::string_view cp932) const {
    if (messages_ == nullptr) {
      ShowMessage(cp932);
      return;
    }
    messages_->emplace_back(cp932);
    if (*sink_) (*sink_)(cp932);
  }

  // The context between runs, for the routines called on their own (as the tests call
  // PopValue): nothing stops them, no one is told, a message goes to ShowMessage.
  static RunContext idle;

 private:
  constexpr explicit RunContext(const StopSource& never) : stop_(&never) {}

  const StopSource* stop_ = nullptr;
  EvaluationObserver* observer_ = nullptr;
  std::vector<std::string>* messages_ = nullptr;
  const MessageSink* sink_ = nullptr;
};

namespace detail {
extern RunContext* currentRun;  // the running calculation's context, or the idle one
}  // namespace detail

inline const RunContext& CurrentRun() {
  return *detail::currentRun;
}

// Throw CalculationStopped when the running calculation's source has a request: cheap enough
// for the innermost loops.
inline void CheckStop() {
  if (detail::currentRun->Stop().Requested()) detail::ThrowStopped();
}

// Makes a context the current one, and its thread the stack's owner, for a scope.
class ActiveRun {
 public:
  explicit ActiveRun(RunContext& context);
  ~ActiveRun();
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;

 private:
  RunScope owner_;
};

}  // namespace zanvel
