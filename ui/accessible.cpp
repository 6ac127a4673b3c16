// The accessible interfaces of the windows.
#include "ui/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

namespace zanvel::ui {

namespace {

QAccessibleInterface* TopLevelFrame(const QString& className, QObject* object) {
  // Asked for each class from the most derived up; dialogs, menus and message boxes are
  // answered at their own class before the search reaches QWidget.
  if (className != QLatin1String("QWidget") || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (!widget->isWindow()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Window);
}

class FocusShower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      static_cast<QWidget*>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return false;
  }
};

}  // namespace

void InstallAccessibleFactory() {
  QAccessible::installFactory(TopLevelFrame);
}

void ShowFocusAlways(QWidget* window) {
  window->installEventFilter(new FocusShower(window));
}

}  // namespace zanvel::ui
