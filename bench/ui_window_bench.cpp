// The window as its user meets it, on a real X server (bench/window.py runs it under
// tests/ui/with-x-session.sh, beside the floor and another build of the same source):
//   ui_window_bench paste FILE [foreign]   計算文貼り付け of the file's text
//   ui_window_bench calc FILE              the text pasted, then 計算 until the answer and the
//                                          list are on the screen
//   ui_window_bench type FILE end|middle N the text pasted, the caret at its end or in its
//                                          middle, then N keys "1" pressed through the X server,
//                                          each timed until it is on the screen
//   ui_window_bench idle FILE SECONDS      the text pasted, then the window left alone with the
//                                          focus in the input box: its processor time
// With ZANVEL_BENCH_READING=off the input box's reading aid is off (bench/reading_aid.py).
// Each prints one line of "name value" pairs; "freeze" is the longest the window's thread took
// to serve an event posted to it during the step, in milliseconds.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QPlainTextEdit>  // the input box of the builds before TMemo, measured beside it

#include "bench/ui_measure.h"
#include "ui/MAIN.h"
#include "ui/application.h"
#include "ui/boxes.h"
#include "ui/boxreadingaid.h"
#include "ui/controls.h"

namespace {

using zanvel::bench::ReachScreen;

double Since(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

QAccessibleTextInterface* TextOf(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->textInterface() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: ui_window_bench paste|calc|type|idle FILE [...]\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  zanvel::ui::TApplication application(argc, argv);
  application.Title = QStringLiteral("Zanvel");
  QStringList boxes;
  zanvel::ui::SetBoxPresenter([&](const zanvel::ui::BoxRequest& box) { boxes << box.text; });
  zanvel::ui::TFMain window;
  // The reading aid off, for measuring what it costs beside the same build with it on.
  if (qgetenv("ZANVEL_BENCH_READING") == "off") window.Reading()->SetEnabled(false);
  QWidget* memo = window.MCalcText;
  if (!zanvel::bench::WaitShown(&window)) return 3;
  const bool foreign = mode == "paste" && argc > 3 && std::strcmp(argv[3], "foreign") == 0;
  if (!foreign) QGuiApplication::clipboard()->setText(zanvel::bench::ReadText(argv[2]));
  ReachScreen();

  QElapsedTimer timer;
  if (mode == "paste") {
    zanvel::bench::FreezeMeter meter;
    timer.start();
    window.MPasteClick();
    // A long text is taken aside: it comes in through the event loop.
    while (window.MCalcText->isTakingAside())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ReachScreen();
    const double pasted = Since(timer);
    std::printf("paste %.4f freeze %.1f peak %ld chars %d\n", pasted, meter.LongestMs(),
                zanvel::bench::PeakKiB(), TextOf(memo)->characterCount());
    return 0;
  }

  window.MPasteClick();
  // A long text is taken aside: it comes in through the event loop.
  while (window.MCalcText->isTakingAside())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ReachScreen();
  if (mode == "calc") {
    zanvel::bench::FreezeMeter meter;
    timer.start();
    window.BCalc->click();
    // The run goes on aside: its end comes through the event loop.
    while (window.Calculating())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ReachScreen();
    const double calculated = Since(timer);
    const QString answer = window.EAnswer->text();
    std::printf("calc %.4f freeze %.1f peak %ld rows %d answer %s boxes %lld\n", calculated,
                meter.LongestMs(), zanvel::bench::PeakKiB(), window.LBStack->model()->rowCount(),
                answer.isEmpty() ? "-" : answer.toUtf8().constData(),
                static_cast<long long>(boxes.size()));
    return 0;
  }

  if (mode == "type" && argc > 4) {
    QAccessibleTextInterface* text = TextOf(memo);
    const int length = text->characterCount();
    text->setCursorPosition(std::strcmp(argv[3], "middle") == 0 ? length / 2 : length);
    ReachScreen();
    if (QApplication::focusWidget() != memo) {
      std::fputs("the input box has no focus\n", stderr);
      return 3;
    }
    zanvel::bench::XKeys keys;
    const uint8_t one = keys.Code(0x31);  // XK_1
    if (!keys.Valid() || one == 0) {
      std::fputs("no XTEST keyboard\n", stderr);
      return 3;
    }
    const int count = std::atoi(argv[4]);
    std::vector<double> latencies;
    zanvel::bench::FreezeMeter meter;
    for (int i = 0; i < count; ++i) {
      const int before = text->characterCount();
      timer.start();
      keys.Click(one);
      // The key has been taken once the text is longer, then it is drawn.
      while (text->characterCount() == before && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
      ReachScreen();
      latencies.push_back(Since(timer) * 1000);
    }
    const int typed = text->characterCount() - length;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf("type %.2f max %.2f typed %d freeze %.1f all", sorted[sorted.size() / 2],
                sorted.back(), typed, meter.LongestMs());
    for (const double latency : latencies)
      std::printf(" %.2f", latency);
    std::printf("\n");
    return 0;
  }

  if (mode == "idle" && argc > 3) {
    const int seconds = std::atoi(argv[3]);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // settle
    loop.exec();
    const double before = zanvel::bench::ProcessorSeconds();
    timer.start();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = zanvel::bench::ProcessorSeconds() - before;
    std::printf("idle %.3f focused %d\n", 100 * used / Since(timer),
                QApplication::focusWidget() == memo ? 1 : 0);
    return 0;
  }
  std::fputs("unknown mode\n", stderr);
  return 2;
}
