// Switching the input method on at focus.
#include "ui/ime.h"

#include <QEvent>
#include <QObject>
#include <utility>

#ifdef Q_OS_WIN
#include <imm.h>
#include <windows.h>
#endif

namespace zanvel::ui {

namespace {

void OpenPlatformInputMethod(QWidget* widget) {
#ifdef Q_OS_WIN
  // The input method context belongs to the native window that has the focus.
  const HWND window = reinterpret_cast<HWND>(widget->window()->winId());
  if (const HIMC context = ImmGetContext(window)) {
    ImmSetOpenStatus(context, TRUE);
    ImmReleaseContext(window, context);
  }
#else
  // X11 and Wayland input methods (IBus, Fcitx) keep their open or closed state to themselves
  // and offer no portable request to switch it on; the widget keeps input methods enabled, so
  // the user's toggle key works in it.
  (void)widget;
#endif
}

ImeOpener& CurrentOpener() {
  static ImeOpener opener;
  return opener;
}

class ImeFocusFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      auto* widget = static_cast<QWidget*>(watched);
      if (CurrentOpener()) {
        CurrentOpener()(widget);
      } else {
        OpenPlatformInputMethod(widget);
      }
    }
    return false;
  }
};

}  // namespace

void SetImeOpen(QWidget* widget) {
  widget->setAttribute(Qt::WA_InputMethodEnabled, true);
  widget->installEventFilter(new ImeFocusFilter(widget));
}

ImeOpener SetImeOpener(ImeOpener opener) {
  return std::exchange(CurrentOpener(), std::move(opener));
}

}  // namespace zanvel::ui
