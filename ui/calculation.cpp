// The calculation's thread, the hand-off of its messages and of its end.
#include "ui/calculation.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <string>
#include <utility>

#include "engine/stack.h"
#include "platform/cp932.h"
#include "ui/boxes.h"
#include "ui/quietwait.h"

namespace zanvel::ui {

TCalculation::TCalculation(QObject* parent) : QObject(parent) {
  connect(this, &TCalculation::messageHandedOver, this, &TCalculation::ShowHandedMessage,
          Qt::QueuedConnection);
  // Served by whichever loop runs then, the window's own or a modal one opened during the run;
  // dropped with this object when it is destroyed first.
  connect(this, &TCalculation::runEnded, this, &TCalculation::Finish, Qt::QueuedConnection);
  // The program ends during a run (its event loop has ended): stop the run, show nothing.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    if (running_) Abandon();
  });
}

TCalculation::~TCalculation() {
  if (running_) Abandon();
}

void TCalculation::Stop() {
  if (running_) stop_.Request();
}

void TCalculation::Abandon() {
  {
    const std::lock_guard lock(handoffMutex_);
    abandoned_ = true;
    // Given up on: a hand-over still queued finds nothing to show.
    message_.clear();
    messageDone_ = true;
  }
  handoffDone_.notify_all();
  stop_.Request();
  if (thread_.joinable()) thread_.join();
  running_ = false;
  ended_ = nullptr;
}

void TCalculation::Start(const QString& text, EndHandler ended) {
  running_ = true;
  stop_.Reset();
  finished_ = false;
  abandoned_ = false;
  messageWaiting_ = false;
  outcome_ = EndedRun();
  ended_ = std::move(ended);
  thread_ = std::thread([this, text] {
    try {
      // Qt writes an unpaired surrogate as one "?", as Utf8ToCp932 writes what CP932 cannot
      // hold.
      std::string working = text.toStdString();
      working.erase(std::remove(working.begin(), working.end(), '\n'), working.end());
      working.resize(Utf8ToCp932InPlace(working.data(), working.size()));
      RunOptions options;
      options.sink = [this](std::string_view cp932) { ShowEngineMessage(cp932); };
      options.stop = &stop_;
      outcome_.run = RunCalculation(std::string_view(working), options);
      outcome_.stack = ShownValues(outcome_.run);
    } catch (...) {
      outcome_.exception = std::current_exception();
    }
    {
      const std::lock_guard lock(handoffMutex_);
      finished_ = true;
    }
    handoffDone_.notify_all();
    emit runEnded();
  });
  // A short run is waited for without serving events. A longer run, or one that hands over a
  // message, ends through the event loop.
  bool quick = false;
  {
    std::unique_lock lock(handoffMutex_);
    handoffDone_.wait_for(lock, kQuietWait, [this] { return finished_ || messageWaiting_; });
    quick = finished_;
  }
  if (quick) Finish();
}

void TCalculation::Finish() {
  // Once per run: the queued call of a run finished here already, or abandoned, finds none.
  if (!running_ || !thread_.joinable()) return;
  {
    const std::lock_guard lock(handoffMutex_);
    if (!finished_) return;
  }
  thread_.join();
  running_ = false;
  EndHandler ended = std::exchange(ended_, nullptr);
  if (ended) ended(outcome_);
}

void TCalculation::ShowEngineMessage(std::string_view cp932Text) {
  {
    // Wakes the window's thread if it is still waiting quietly for the run.
    const std::lock_guard lock(handoffMutex_);
    message_ = QString::fromStdString(Cp932ToUtf8(cp932Text));
    messageDone_ = false;
    messageWaiting_ = true;
  }
  handoffDone_.notify_all();
  emit messageHandedOver();
  std::unique_lock lock(handoffMutex_);
  handoffDone_.wait(lock, [this] { return messageDone_ || abandoned_; });
}

void TCalculation::ShowHandedMessage() {
  QString text;
  {
    const std::lock_guard lock(handoffMutex_);
    if (abandoned_ || messageDone_) return;
    text = std::exchange(message_, QString());
  }
  emit messageShown();
  ShowMessageBox(text);
  emit messageClosed();
  {
    const std::lock_guard lock(handoffMutex_);
    messageDone_ = true;
  }
  handoffDone_.notify_all();
}

}  // namespace zanvel::ui
