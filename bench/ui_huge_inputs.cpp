// Feeds the window huge inputs as a person would: each file's text goes on the clipboard, is
// pasted with 計算文貼り付け and calculated with 計算; then the list is scrolled to its end and
// 御破算 pressed. Prints the answer, the list's rows, the time of each step and the peak memory.
//   ui_huge_inputs FILE...   (the window on the offscreen platform unless QT_QPA_PLATFORM is set)
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

#include "ui/MAIN.h"
#include "ui/application.h"
#include "ui/boxes.h"
#include "ui/controls.h"

namespace {

long PeakKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  zanvel::ui::TApplication application(argc, argv);
  application.Title = QStringLiteral("Zanvel");
  QStringList boxes;
  zanvel::ui::SetBoxPresenter([&](const zanvel::ui::BoxRequest& box) { boxes << box.text; });
  zanvel::ui::TFMain window;
  window.show();
  QApplication::processEvents();

  for (int i = 1; i < argc; ++i) {
    QFile file(QString::fromLocal8Bit(argv[i]));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    const QByteArray bytes = file.readAll();
    boxes.clear();
    QElapsedTimer timer;
    timer.start();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(bytes));
    window.MPasteClick();
    // A long text is taken aside: it comes in through the event loop.
    while (window.MCalcText->isTakingAside())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const double pasted = timer.restart() / 1000.0;
    window.BCalc->click();
    // The run goes on aside: its end comes through the event loop.
    while (window.Calculating())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const double calculated = timer.restart() / 1000.0;
    window.LBStack->scrollToBottom();
    window.repaint();
    QApplication::processEvents();
    const double scrolled = timer.restart() / 1000.0;
    const QString answer = window.EAnswer->text();
    const int rows = window.LBStack->model()->rowCount();
    window.BClear->click();
    QApplication::processEvents();
    const double cleared = timer.restart() / 1000.0;
    std::printf(
        "%s: %lld bytes; answer=%s rows=%d boxes=%s; paste %.2f s, 計算 %.2f s, "
        "scroll %.2f s, 御破算 %.2f s; peak %ld KiB\n",
        argv[i], static_cast<long long>(bytes.size()),
        answer.isEmpty() ? "<empty>" : answer.toUtf8().constData(), rows,
        boxes.isEmpty() ? "none" : boxes.join(" / ").toUtf8().constData(), pasted, calculated,
        scrolled, cleared, PeakKiB());
    std::fflush(stdout);
  }
  return 0;
}
