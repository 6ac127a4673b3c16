// The stack after a number or a word, from a bounded run of the text before it.
#include "ui/stackpreview.h"

#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"

namespace zanvel::ui {

namespace {

// Asks `stop` for a stop once `bound` has passed, unless it is ended first; ending it waits
// for its thread.
class StopTimer {
 public:
  StopTimer(StopSource& stop, std::chrono::milliseconds bound)
      : thread_([this, &stop, bound] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, bound, [this] { return done_; })) stop.Request();
        }) {}
  ~StopTimer() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  StopTimer(const StopTimer&) = delete;
  StopTimer& operator=(const StopTimer&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the members it uses are built
};

}  // namespace

QString StackAfter(const QString& text, qsizetype end, std::chrono::milliseconds bound) {
  const QString tooLong = QStringLiteral("スタック (計算に時間がかかるため省略)");
  if (StackDepth() > kStackPreviewDeepest || end > kStackPreviewLongest) return tooLong;
  RunOutcome outcome;
  std::vector<std::string> values;
  std::size_t depth = 0;
  {
    StopSource stop;
    // The bound counts from here: the text's conversion and the stack's copy are in it.
    const StopTimer timer(stop, bound);
    // As a calculation converts the box's text: "?" for what CP932 cannot hold.
    std::string working = text.left(end).toStdString();
    working.erase(std::remove(working.begin(), working.end(), '\n'), working.end());
    working.resize(Utf8ToCp932InPlace(working.data(), working.size()));
    const PreservedStack preserved;
    RunOptions options;  // no sink: the outcome keeps the message, and no box shows it
    options.stop = &stop;
    outcome = RunCalculation(std::string_view(working), options);
    if (!outcome.stopped && !outcome.fault && !outcome.failed) {
      values = StackTexts(kStackPreviewValues);
      depth = StackDepth();
    }
  }

  if (outcome.stopped) return tooLong;
  if (outcome.fault) {
    return QStringLiteral("ここで止まります: ") +
           QString::fromUtf8(FaultText(*outcome.fault).data(),
                             static_cast<qsizetype>(FaultText(*outcome.fault).size()));
  }
  if (outcome.failed && !outcome.messages.empty()) {
    return QStringLiteral("ここで止まります: ") +
           QString::fromStdString(Cp932ToUtf8(outcome.messages.front()));
  }
  if (values.empty()) return QStringLiteral("スタック（空）");
  QStringList shown;
  for (const std::string& v : values)
    shown << QString::fromStdString(v);
  QString line = QStringLiteral("スタック [") + shown.join(u' ') + QStringLiteral("]");
  if (depth > values.size()) line += QStringLiteral(" ほか %1 個").arg(depth - values.size());
  return line;
}

}  // namespace zanvel::ui
