// A calculation run on a thread of its own, so that the window repaints and can be stopped
// while the engine works. The engine's state has one owner at a time: the run's thread from
// the run's start to its end, the window's thread before and after.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "engine/stop.h"
#include "platform/extended.h"

namespace zanvel::ui {

class TCalculation : public QObject {
  Q_OBJECT

 public:
  // What the window gets of a run that has ended: the engine's outcome and the rest.
  struct EndedRun {
    RunOutcome run;                // what the engine's run gave (engine/run.h)
    std::exception_ptr exception;  // an exception other than the run's own outcomes
    // The stack's values, top first, as the run shows them (none after a fault or an
    // exception): copied on the run's thread, so that a deep stack's copy does not hold up
    // the window.
    std::vector<Extended> stack;
  };

  explicit TCalculation(QObject* parent = nullptr);
  // Stops a run still going and waits for its thread; its end is not handled.
  ~TCalculation() override;

  // What the window does with the outcome of a run, on the window's thread.
  using EndHandler = std::function<void(EndedRun&)>;

  // Start a run of the input box's text and return to the caller's event loop; `ended` gets
  // the outcome there once the run has ended, also while a modal loop opened meanwhile (a box,
  // the About box) still runs. A short run is waited for without serving events, and its end
  // is handled before Start returns: no repaint and no handler comes in between. The text's
  // lines are joined with nothing between them and converted to CP932 on the run's thread,
  // so that a text of many megabytes does not hold up the window.
  void Start(const QString& text, EndHandler ended);
  bool Running() const { return running_; }
  // Ask the run to stop; a request made before the run has started still counts.
  void Stop();

  // Stop a run still going and wait for its thread; its end is not handled, and a message it
  // hands over is given up on.
  void Abandon();

 signals:
  // Around a message box that the run waits for: the user is answering, nothing calculates.
  void messageShown();
  void messageClosed();
  // From the run's thread to the window's, queued: a message waits to be shown; the run has
  // ended. Signals without arguments, so that what they hand over goes through the members
  // under handoffMutex_, where ThreadSanitizer sees its order (Qt's own queue it cannot see).
  void messageHandedOver();
  void runEnded();

 private:
  // The run's message sink: the message is handed to the window's thread, shown there in the
  // modal box, and the run waits for the user to close it.
  void ShowEngineMessage(std::string_view cp932Text);
  // On the window's thread: show the message handed over, then let the run go on.
  void ShowHandedMessage();
  // On the window's thread once the run's thread has ended: join it and hand on the outcome.
  void Finish();

  bool running_ = false;
  std::thread thread_;
  EndedRun outcome_;
  EndHandler ended_;
  StopSource stop_;  // the running calculation's, reset as each run starts
  // The run's end and a message it hands over, told to the window's thread; the run waits for
  // the message until it has been shown, or until the window gives up on the run.
  std::mutex handoffMutex_;
  std::condition_variable handoffDone_;
  bool finished_ = false;
  bool abandoned_ = false;
  bool messageWaiting_ = false;  // the run has handed over a message
  QString message_;              // the message handed over, until it is shown
  bool messageDone_ = false;     // it has been shown and closed
};

}  // namespace zanvel::ui
