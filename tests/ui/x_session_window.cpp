// A window shown and activated as soon as the program starts, as a window test's first window
// is. Prints "managed and active" once a window manager has framed it and it is active, "not
// managed" when the bound (seconds, the argument; default 30) passed with no frame around it,
// and "managed, not active" when it passed with the frame but without the focus; exits 0 only
// for the first.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int boundMs = (argc > 1 ? std::atoi(argv[1]) : 30) * 1000;
  QWidget window;
  window.setWindowTitle(QStringLiteral("x session window"));
  window.resize(240, 120);
  window.show();
  window.activateWindow();
  // Only a window manager puts a frame around it; a window that no manager manages can still
  // take the focus itself.
  const auto framed = [&] { return window.frameGeometry() != window.geometry(); };
  const bool both = QTest::qWaitFor([&] { return window.isActiveWindow() && framed(); }, boundMs);
  const bool managed = both || framed();
  const bool active = both || window.isActiveWindow();
  std::printf("%s\n", !managed ? "not managed"
                      : active ? "managed and active"
                               : "managed, not active");
  return managed && active ? 0 : 1;
}
