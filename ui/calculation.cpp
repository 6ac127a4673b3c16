// The calculation's thread and the hand-off of its messages.
#include "ui/calculation.h"

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "ui/boxes.h"

namespace zanvel::ui {

TCalculation::TCalculation(QObject* parent) : QObject(parent) {}

TCalculation::~TCalculation() {
  // Destroyed from inside Run's loop: stop the run before the state it uses goes away.
  if (running_) Abandon();
}

void TCalculation::Stop() {
  if (running_) stop_.Request();
}

void TCalculation::Abandon() {
  {
    const std::lock_guard lock(handoffMutex_);
    abandoned_ = true;
  }
  handoffDone_.notify_all();
  stop_.Request();
  while (!finished_.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TCalculation::Outcome TCalculation::Run(const QString& text, const EndHandler& ended) {
  Outcome outcome;
  running_ = true;
  stop_.Reset();
  finished_ = false;
  abandoned_ = false;
  messageWaiting_ = false;
  // The outcome goes to `ended` once, unless the run was abandoned or this object destroyed
  // (with its window) in the meantime.
  const QPointer<TCalculation> self(this);
  bool delivered = false;
  const auto deliver = [&] {
    if (self == nullptr || abandoned_ || std::exchange(delivered, true) || !ended) return;
    ended(outcome);
  };
  QEventLoop loop;
  std::thread thread([&outcome, &text, &loop, &deliver, this] {
    try {
      // Qt writes an unpaired surrogate as one "?", as Utf8ToCp932 writes what CP932 cannot
      // hold.
      std::string working = text.toStdString();
      working.erase(std::remove(working.begin(), working.end(), '\n'), working.end());
      working.resize(Utf8ToCp932InPlace(working.data(), working.size()));
      RunOptions options;
      options.sink = [this](std::string_view cp932) { ShowEngineMessage(cp932); };
      options.stop = &stop_;
      outcome.run = RunCalculation(std::string_view(working), options);
      outcome.stack = ShownValues(outcome.run);
    } catch (...) {
      outcome.exception = std::current_exception();
    }
    {
      const std::lock_guard lock(handoffMutex_);
      finished_ = true;
    }
    handoffDone_.notify_all();
    // Served by whichever loop runs then, the run's own or a modal one opened during the run;
    // dropped with the loop when Run has already returned.
    QMetaObject::invokeMethod(
        &loop,
        [&loop, &deliver] {
          deliver();
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  // A short run is waited for without serving events: no repaint and no handler comes in
  // between. A longer run, or one that hands over a message, is served by the loop.
  {
    std::unique_lock lock(handoffMutex_);
    handoffDone_.wait_for(lock, kQuietWait, [this] { return finished_.load() || messageWaiting_; });
  }
  if (!finished_.load()) loop.exec();
  if (self == nullptr) {
    // Destroyed during the run; the destructor has stopped it.
    thread.join();
    outcome.abandoned = true;
    return outcome;
  }
  // The loop also ends when the program ends its event loops: stop the run then.
  if (!finished_.load()) {
    outcome.abandoned = true;
    Abandon();
  }
  thread.join();
  running_ = false;
  if (!outcome.abandoned) deliver();
  return outcome;
}

void TCalculation::ShowEngineMessage(std::string_view cp932Text) {
  const QString text = QString::fromStdString(Cp932ToUtf8(cp932Text));
  auto shown = std::make_shared<bool>(false);
  {
    // Wakes the window's thread if it is still waiting quietly for the run.
    const std::lock_guard lock(handoffMutex_);
    messageWaiting_ = true;
  }
  handoffDone_.notify_all();
  QMetaObject::invokeMethod(
      this,
      [this, text, shown] {
        {
          const std::lock_guard lock(handoffMutex_);
          if (abandoned_) return;
        }
        emit messageShown();
        ShowMessageBox(text);
        emit messageClosed();
        {
          const std::lock_guard lock(handoffMutex_);
          *shown = true;
        }
        handoffDone_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(handoffMutex_);
  handoffDone_.wait(lock, [&] { return *shown || abandoned_; });
}

}  // namespace zanvel::ui
