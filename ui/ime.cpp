// Switching the input method on at focus.
#include "ui/ime.h"

#include <QEvent>
#include <QObject>
#include <utility>

#ifdef Q_OS_WIN
#include <imm.h>
#include <windows.h>
#else
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariant>
#endif

namespace zanvel::ui {

namespace {

#ifndef Q_OS_WIN
// Fcitx 5, the input method most Japanese Linux desktops use, switches on at the request of
// its D-Bus controller (Activate), for the input context that has its focus. The toolkit's Fcitx
// module tells Fcitx about the widget's focus on a connection of its own, and at the first focus
// it creates the input context first, so a request sent at once may come before Fcitx knows the
// widget: the opener asks for the state and repeats the request, a little later each time,
// until Fcitx says it is on or the widget has lost the focus. The bus starts no Fcitx for it,
// and every reply is awaited without blocking. IBus offers no request that reliably switches an
// engine such as Mozc on; under IBus, as without an input method, nothing happens.
class FcitxOpener : public QObject {
 public:
  static FcitxOpener* For(QWidget* widget) {
    for (QObject* child : widget->children()) {
      if (auto* opener = dynamic_cast<FcitxOpener*>(child)) return opener;
    }
    return new FcitxOpener(widget);
  }

  void Open() {
    const QByteArray module = qgetenv("QT_IM_MODULE").trimmed().toLower();
    if (module != "fcitx" && module != "fcitx5") return;
    attempt_ = 0;
    timer_.start(0);
  }

 private:
  explicit FcitxOpener(QWidget* widget) : QObject(widget), widget_(widget) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FcitxOpener::Ask);
  }

  static QDBusMessage Call(const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
        QStringLiteral("org.fcitx.Fcitx.Controller1"), QString::fromLatin1(method));
    call.setAutoStartService(false);
    return call;
  }

  void Ask() {
    if (!widget_->hasFocus()) return;
    auto* reply =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Call("State")), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
      call->deleteLater();
      if (call->isError()) return;  // no Fcitx on this bus
      constexpr int kActive = 2;
      const QList<QVariant> arguments = call->reply().arguments();
      if (!arguments.isEmpty() && arguments.first().toInt() == kActive) return;
      QDBusConnection::sessionBus().send(Call("Activate"));
      // Asked again after 50, 100, 200 ... 1600 ms: some three seconds in all.
      if (attempt_ < kAttempts) timer_.start(50 << attempt_++);
    });
  }

  static constexpr int kAttempts = 6;
  QWidget* widget_;
  QTimer timer_;
  int attempt_ = 0;
};
#endif

void OpenPlatformInputMethod(QWidget* widget) {
#ifdef Q_OS_WIN
  // The input method context belongs to the native window that has the focus.
  const HWND window = reinterpret_cast<HWND>(widget->window()->winId());
  if (const HIMC context = ImmGetContext(window)) {
    ImmSetOpenStatus(context, TRUE);
    ImmReleaseContext(window, context);
  }
#else
  FcitxOpener::For(widget)->Open();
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
