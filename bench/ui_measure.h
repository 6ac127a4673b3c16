// What the window benchmarks measure, under a real X server: when a change has reached the
// screen, how long the window's event loop was held up meanwhile, real key presses through the
// X server, and the process's memory and processor time. The same source builds against any
// version of the window, since it touches the controls only as widgets.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace zanvel::bench {

inline xcb_connection_t* XConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Serve the window's events until none are left, then wait for the X server to have done
// everything it was sent (the window's drawing included): a round trip.
inline void ReachScreen() {
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  if (xcb_connection_t* connection = XConnection()) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
}

// Serve events until the window is on the screen and has the keyboard focus.
inline bool WaitShown(QWidget* window) {
  window->show();
  window->activateWindow();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (window->windowHandle() != nullptr && window->windowHandle()->isExposed() &&
        window->isActiveWindow()) {
      ReachScreen();
      return true;
    }
  }
  return false;
}

// The longest time the window's thread took to serve an event posted to it: a second thread
// posts one every 2 ms, and each records how long it waited.
class FreezeMeter {
 public:
  FreezeMeter() : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_] {
      while (!state->stop.load()) {
        const auto posted = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            qApp,
            [state, posted] {
              const double waited = std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - posted)
                                        .count();
              if (waited > state->longest.load()) state->longest.store(waited);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~FreezeMeter() { Stop(); }
  // The longest wait, once the events posted so far have been served.
  double LongestMs() {
    Stop();
    QApplication::processEvents();
    return state_->longest.load();
  }

 private:
  struct State {
    std::atomic<bool> stop{false};
    std::atomic<double> longest{0};
  };
  void Stop() {
    state_->stop.store(true);
    if (thread_.joinable()) thread_.join();
  }
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// A key pressed and released through the X server (the XTEST extension), as a keyboard would.
class XKeys {
 public:
  XKeys() : connection_(XConnection()) {
    if (connection_ == nullptr) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    min_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, min_, static_cast<uint8_t>(count)),
        nullptr);
    if (mapping == nullptr) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    perCode_ = mapping->keysyms_per_keycode;
    symbols_.assign(syms, syms + count * perCode_);
    std::free(mapping);
  }
  bool Valid() const { return connection_ != nullptr && !symbols_.empty(); }
  // The key code whose first symbol is the key symbol (XK_1 is 0x31, XK_Control_L 0xffe3).
  uint8_t Code(xcb_keysym_t symbol) const {
    for (std::size_t i = 0; i < symbols_.size(); i += static_cast<std::size_t>(perCode_)) {
      if (symbols_[i] == symbol) return static_cast<uint8_t>(min_ + i / perCode_);
    }
    return 0;
  }
  void Press(uint8_t code) { Fake(XCB_KEY_PRESS, code); }
  void Release(uint8_t code) { Fake(XCB_KEY_RELEASE, code); }
  void Click(uint8_t code) {
    Press(code);
    Release(code);
  }

 private:
  void Fake(uint8_t type, uint8_t code) {
    xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
  }
  xcb_connection_t* connection_;
  uint8_t min_ = 8;
  int perCode_ = 1;
  std::vector<xcb_keysym_t> symbols_;
};

inline long PeakKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Resident memory now, and the bytes the C library's allocator has handed out.
inline long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
inline long AllocatedKiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

inline double ProcessorSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline QString ReadText(const char* path) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace zanvel::bench
