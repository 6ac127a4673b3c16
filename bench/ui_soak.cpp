// A long session through the real window on a real X server: N calculations, each typed into
// the input box over what was there (select all, then keys and input-method commits, as a user
// types), then 計算, with the real message and error boxes closed by their OK button.
// Sentences in turn: an answer, an engine message, an answer, a floating-point fault, a comment
// and an answer, so that two calculations in six bring a message box and one an error box.
//   ui_soak N
// Prints after 100 calculations and every 1,000: resident memory, the bytes the allocator has
// handed out, and the threads, in KiB; then "grew" by how much each moved from the 100th
// calculation to the last. ZANVEL_SOAK_TRIM=1: malloc_trim before each reading.
#include <malloc.h>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <string>

#include <QPlainTextEdit>  // the input box of the builds before TMemo, measured beside it

#include "bench/ui_measure.h"
#include "ui/MAIN.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace {

const char* const kSentences[] = {"3 と 4 を たす", "5 を 0 で 割る",    "1 2 3 合計",
                                  "10 の 5000 乗",  "{注} 2 と 3 の 商", "1 -4 平方根"};

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// ASCII by key presses, everything else as an input method's commit.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      Key(widget, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(widget, &commit);
    }
  }
}

// A number from /proc/self/status: "Threads:", or the resident memory's parts in KiB,
// "RssAnon:" (the process's own pages) and "RssFile:" (pages of mapped files: code, fonts).
long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == name) {
      long value = 0;
      status >> value;
      return value;
    }
  }
  return 0;
}

int Threads() {
  return static_cast<int>(StatusField("Threads:"));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  zanvel::ui::TApplication application(argc, argv);
  application.Title = QStringLiteral("Zanvel");
  application.CreateForm(zanvel::ui::FMain);
  zanvel::ui::TFMain& window = *zanvel::ui::FMain;
  if (!zanvel::bench::WaitShown(&window)) return 3;
  // Closes each box by its OK button once the box is on the screen.
  int boxes = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&boxes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box->property("closed").toBool()) return;
    if (box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
    box->setProperty("closed", true);
    ++boxes;
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(1);

  QWidget* memo = window.MCalcText;
  long residentAt100 = 0, allocatedAt100 = 0, anonAt100 = 0, fileAt100 = 0;
  int threadsAt100 = 0;
  const bool trim = qEnvironmentVariableIsSet("ZANVEL_SOAK_TRIM");
  for (int i = 1; i <= count; ++i) {
    memo->setFocus();
    Key(memo, Qt::Key_A, Qt::ControlModifier);
    Type(memo, QString::fromUtf8(kSentences[i % std::size(kSentences)]));
    window.BCalc->click();
    // The run goes on aside: its end comes through the event loop.
    while (window.Calculating())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    if (i == 100 || i % 1000 == 0 || i == count) {
      zanvel::bench::ReachScreen();
      // ZANVEL_SOAK_TRIM=1: the allocator gives back the free memory it can first, so that
      // what is left is what the window holds and the fragments around it.
      if (trim) malloc_trim(0);
      const long resident = zanvel::bench::ResidentKiB();
      const long allocated = zanvel::bench::AllocatedKiB();
      if (i == 100) {
        residentAt100 = resident;
        allocatedAt100 = allocated;
        threadsAt100 = Threads();
        anonAt100 = StatusField("RssAnon:");
        fileAt100 = StatusField("RssFile:");
      }
      std::printf(
          "after %d: resident %ld (anonymous %ld, files %ld) allocated %ld threads %d boxes %d "
          "answer %s\n",
          i, resident, StatusField("RssAnon:"), StatusField("RssFile:"), allocated, Threads(),
          boxes,
          window.EAnswer->text().isEmpty() ? "-" : window.EAnswer->text().toUtf8().constData());
      std::fflush(stdout);
    }
  }
  if (qEnvironmentVariableIsSet("ZANVEL_SOAK_THREADS")) {
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
      comm.open(QIODevice::ReadOnly);
      std::printf("thread %s", comm.readAll().constData());
    }
  }
  std::printf(
      "grew resident %ld (anonymous %ld, files %ld) allocated %ld threads %d over %d "
      "calculations\n",
      zanvel::bench::ResidentKiB() - residentAt100, StatusField("RssAnon:") - anonAt100,
      StatusField("RssFile:") - fileAt100, zanvel::bench::AllocatedKiB() - allocatedAt100,
      Threads() - threadsAt100, count - 100);
  // ZANVEL_SOAK_EXIT=1 leaves at once, holding what the session holds, for a heap profiler.
  if (qEnvironmentVariableIsSet("ZANVEL_SOAK_EXIT")) _exit(0);
  application.DestroyForms();
  return 0;
}
