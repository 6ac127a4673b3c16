// The floor that pasting into the window is measured against: a bare QPlainTextEdit set up
// like the input box (its size and place in a window of the window's size, the window's font,
// no wrapping, both scroll bars always on, Tab leaving the box, input methods enabled), taking
// the same text the same way: emptied, then its own paste of the clipboard's text, until the
// result is on the screen.
//   ui_paste_floor FILE [foreign]
// With "foreign" the clipboard is another program's (bench/window.py starts xclip serving the
// file); otherwise this program puts the file's text there itself, as the window's benchmark
// does. Prints: paste SECONDS freeze MILLISECONDS peak KIB
#include <QClipboard>
#include <QPlainTextEdit>
#include <cstring>

#include "bench/ui_measure.h"
#include "ui/controls.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: ui_paste_floor FILE [foreign]\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  QWidget window;
  window.resize(460, 166);
  window.setFont(zanvel::ui::WindowFont());
  auto* edit = new QPlainTextEdit(&window);
  edit->setGeometry(129, 17, 331, 114);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setTabChangesFocus(true);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setAttribute(Qt::WA_InputMethodEnabled, true);
  edit->setFocus();
  if (!zanvel::bench::WaitShown(&window)) return 3;
  const bool foreign = argc > 2 && std::strcmp(argv[2], "foreign") == 0;
  if (!foreign) QGuiApplication::clipboard()->setText(zanvel::bench::ReadText(argv[1]));
  zanvel::bench::ReachScreen();

  zanvel::bench::FreezeMeter meter;
  QElapsedTimer timer;
  timer.start();
  edit->clear();
  edit->paste();
  zanvel::bench::ReachScreen();
  const double pasted = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  std::printf("paste %.4f freeze %.1f peak %ld chars %lld\n", pasted, meter.LongestMs(),
              zanvel::bench::PeakKiB(),
              static_cast<long long>(edit->document()->characterCount() - 1));
  return 0;
}
