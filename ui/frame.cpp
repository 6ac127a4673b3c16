// The window manager hints that Qt does not write, written on X11 through Qt's own connection.
#include "ui/frame.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace zanvel::ui {

namespace {

// The five words of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintsFunctions = 1;
constexpr std::uint32_t kHintsDecorations = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kDecorationBorder = 2;
constexpr std::uint32_t kDecorationTitle = 8;

// Null on any platform but xcb, Wayland for instance; both functions below then do nothing.
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

// The first word says which of the others count: 1 | 2 = 3 makes functions (4, move only) and
// decorations (2 | 8 = 10, border and title) valid. winId() creates the native window if there is
// none yet, so this also works before the window is shown.
void RequestTitleOnlyFrame(QWidget* window) {
  xcb_connection_t* connection = window != nullptr ? X11Connection() : nullptr;
  if (connection == nullptr) return;
  const auto window_id = static_cast<xcb_window_t>(window->winId());
  static const char kName[] = "_MOTIF_WM_HINTS";
  // Waits for the server's answer. The 0 has the atom made if no client has named it yet. The
  // reply is allocated by xcb and must be freed here.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
  if (reply == nullptr) return;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                              kDecorationBorder | kDecorationTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_id, atom, atom, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
  // xcb only queues requests; without the flush the change could wait in the buffer.
  xcb_flush(connection);
}

// Called from TApplication::eventFilter once the platform window exists, so winId() has an id to
// return. The application and desktop file names must be set before the first window is made, as
// TApplication's constructor does.
void NameWindowClass(QWindow* window) {
  xcb_connection_t* connection = window != nullptr ? X11Connection() : nullptr;
  if (connection == nullptr) return;
  // Two strings, each ending in NUL (ICCCM 4.1.2.5).
  const QByteArray value = QCoreApplication::applicationName().toLatin1() + '\0' +
                           QGuiApplication::desktopFileName().toLatin1() + '\0';
  // The length counts both NULs: "zanvel" and "org.example.Zanvel" give 7 + 19 = 26 bytes.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(value.size()), value.constData());
  xcb_flush(connection);
}

}  // namespace zanvel::ui
