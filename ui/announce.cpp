// The status line and its notification.
#include "ui/announce.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace zanvel::ui {

namespace {

// The window's status line: a plain object owned by the window, so that it goes with it.
class StatusLine : public QObject {
 public:
  explicit StatusLine(QWidget* window) : QObject(window), notice(new QObject(this)) {
    setObjectName(QStringLiteral("AnnouncementLine"));
  }
  QWidget* Window() const { return static_cast<QWidget*>(parent()); }

  QString text;
  QObject* notice;  // the notification raised with each text
};

StatusLine* LineOf(const QWidget* window) {
  return window->findChild<StatusLine*>(QStringLiteral("AnnouncementLine"),
                                        Qt::FindDirectChildrenOnly);
}

// An element of the status line as assistive technology sees it: no place on the screen, the
// text as its name.
class LineElement : public QAccessibleObject {
 public:
  LineElement(QObject* object, StatusLine* line, QAccessible::Role role)
      : QAccessibleObject(object), line_(line), role_(role) {}

  QAccessible::Role role() const override { return role_; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? line_->text : QString();
  }
  QAccessible::State state() const override { return {}; }
  QRect rect() const override { return {}; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(
        role_ == QAccessible::StatusBar ? static_cast<QObject*>(line_->Window()) : line_);
  }
  int childCount() const override { return role_ == QAccessible::StatusBar ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    if (role_ != QAccessible::StatusBar || index != 0) return nullptr;
    return QAccessible::queryAccessibleInterface(line_->notice);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == line_->notice ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

 private:
  StatusLine* line_;
  QAccessible::Role role_;
};

StatusLine* MakeLine(QWidget* window) {
  auto* line = new StatusLine(window);
  // Kept by the toolkit's cache and deleted with their objects.
  QAccessible::registerAccessibleInterface(new LineElement(line, line, QAccessible::StatusBar));
  QAccessible::registerAccessibleInterface(
      new LineElement(line->notice, line, QAccessible::Notification));
  return line;
}

}  // namespace

void Announce(QWidget* window, const QString& text) {
  StatusLine* line = LineOf(window);
  if (line == nullptr) line = MakeLine(window);
  line->text = text;
  QAccessibleEvent named(line, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  // A screen reader speaks a notification when it shows; it shows anew for every text.
  QAccessibleEvent shown(line->notice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

QString LastAnnouncement(const QWidget* window) {
  const StatusLine* line = LineOf(window);
  return line != nullptr ? line->text : QString();
}

QAccessibleInterface* AnnouncementLine(const QWidget* window) {
  StatusLine* line = LineOf(window);
  return line != nullptr ? QAccessible::queryAccessibleInterface(line) : nullptr;
}

}  // namespace zanvel::ui
