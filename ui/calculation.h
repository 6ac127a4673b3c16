// A calculation run on a thread of its own, so that the window repaints and can be stopped
// while the engine works. The engine's state has one owner at a time: the run's thread from
// Run's start to its end, the window's thread before and after.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run.h"
#include "engine/stop.h"
#include "platform/extended.h"

namespace zanvel::ui {

class TCalculation : public QObject {
  Q_OBJECT

 public:
  struct Outcome {
    RunOutcome run;                // what the engine's run gave (engine/run.h)
    bool abandoned = false;        // the program ended during the run
    std::exception_ptr exception;  // an exception other than the run's own outcomes
    // The stack's values, top first, as the run left them (none after a fault or an
    // exception): copied on the run's thread, so that a deep stack's copy does not hold up
    // the window.
    std::vector<Extended> stack;
  };

  explicit TCalculation(QObject* parent = nullptr);
  // Stops a run still going and waits for its thread.
  ~TCalculation() override;

  // What the window does with the outcome of a run that was neither abandoned nor destroyed.
  using EndHandler = std::function<void(Outcome&)>;

  // Run the input box's text and return the outcome, serving the window's events in the
  // meantime. The text's lines are joined with nothing between them and converted to CP932 on
  // the run's thread, so that a text of many megabytes does not hold up the window. `ended`
  // gets the outcome on the window's thread as soon as the run ends, also while a modal loop
  // opened during the run (a box, the About box) still keeps Run from returning. When the
  // program ends during the run (its event loops are told to exit), the run is stopped and
  // waited for, the outcome says so, and `ended` is not called.
  Outcome Run(const QString& text, const EndHandler& ended = {});
  bool Running() const { return running_; }
  // Ask the run to stop; a request made before the run has started still counts.
  void Stop();

  // Stop a run still going and wait for its thread, giving up on a message it hands over.
  void Abandon();

 signals:
  // Around a message box that the run waits for: the user is answering, nothing calculates.
  void messageShown();
  void messageClosed();

 private:
  // The run's message sink: the message is handed to the window's thread, shown there in the
  // modal box, and the run waits for the user to close it.
  void ShowEngineMessage(std::string_view cp932Text);

  bool running_ = false;
  std::atomic<bool> finished_{false};
  StopSource stop_;  // the running calculation's, reset as each run starts
  // A message handed to the window's thread: the run waits until it has been shown, or until
  // the window gives up on the run.
  std::mutex handoffMutex_;
  std::condition_variable handoffDone_;
  bool abandoned_ = false;
  bool messageWaiting_ = false;  // the run has handed over a message
  // How long a run is waited for before the window's events are served again: a run this
  // short costs no repaint and no handler in between, and the window is never held up for a
  // time a user would notice.
  static constexpr std::chrono::milliseconds kQuietWait{50};
};

}  // namespace zanvel::ui
