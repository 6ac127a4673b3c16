// The accessible interfaces of the windows.
#include "ui/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QWidget>

#include "ui/announce.h"

namespace zanvel::ui {

namespace {

// A window of its own, with its open popup menu and the status line of its announcements
// after its controls: a screen reader then finds the menu's entries inside the window.
class TopLevelWindow : public QAccessibleWidget {
 public:
  explicit TopLevelWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

  int childCount() const override { return QAccessibleWidget::childCount() + Extras().size(); }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    const QList<QAccessibleInterface*> extras = Extras();
    return index - own < extras.size() ? extras.at(index - own) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int extra = static_cast<int>(Extras().indexOf(child));
    if (extra >= 0) return QAccessibleWidget::childCount() + extra;
    return QAccessibleWidget::indexOfChild(child);
  }

 private:
  QList<QAccessibleInterface*> Extras() const {
    QList<QAccessibleInterface*> extras;
    for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
      if (menu->isVisible()) extras << QAccessible::queryAccessibleInterface(menu);
    }
    if (QAccessibleInterface* line = AnnouncementLine(widget())) extras << line;
    return extras;
  }
};

// How a widget is exposed where it differs from the toolkit's default.
const char* const kExposedAs = "zanvelExposedAs";
const QLatin1String kReadOnlyText("readOnlyText");
const QLatin1String kParagraph("paragraph");

// A read-only line edit: text that can be read, selected and copied, never edited.
class ReadOnlyText : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReadOnlyText(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = false;
    state.readOnly = true;
    state.selectableText = true;
    return state;
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(kind);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index == 0 && Edit()->hasSelectedText()) {
      *start = Edit()->selectionStart();
      *end = *start + Edit()->selectedText().size();
    }
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { Edit()->deselect(); }
  void setSelection(int, int start, int end) override { Edit()->setSelection(start, end - start); }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString all = Edit()->text();
    if (end < 0 || end > all.size()) end = static_cast<int>(all.size());
    if (start < 0 || start > end) return {};
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  QRect characterRect(int offset) const override {
    // From the left end of the text, which the window shows from its start.
    const QFontMetrics metrics = Edit()->fontMetrics();
    const QString all = Edit()->text();
    const QRect contents = Edit()->contentsRect();
    const int x = contents.left() + 2 + metrics.horizontalAdvance(all.left(offset));
    const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 0;
    const QRect local(x, contents.top(), width, contents.height());
    return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

// A label read as a paragraph of its window's text.
class Paragraph : public QAccessibleWidget {
 public:
  explicit Paragraph(QLabel* label) : QAccessibleWidget(label, QAccessible::Paragraph) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
  }
};

QAccessibleInterface* TopLevelFrame(const QString& className, QObject* object) {
  // Asked for each class from the most derived up; dialogs, menus and message boxes are
  // answered at their own class before the search reaches QWidget.
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  const QString exposedAs = widget->property(kExposedAs).toString();
  if (className == QLatin1String("QLineEdit") && exposedAs == kReadOnlyText) {
    return new ReadOnlyText(static_cast<QLineEdit*>(widget));
  }
  if (className == QLatin1String("QLabel") && exposedAs == kParagraph) {
    return new Paragraph(static_cast<QLabel*>(widget));
  }
  if (className != QLatin1String("QWidget") || !widget->isWindow()) return nullptr;
  return new TopLevelWindow(widget);
}

// Keeps a list's current row only while the list has the focus.
class RowFocusKeeper : public QObject {
 public:
  explicit RowFocusKeeper(QListView* list) : QObject(list), list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    QItemSelectionModel* selection = list_->selectionModel();
    if (selection == nullptr) return false;
    if (event->type() == QEvent::FocusOut) {
      current_ = selection->currentIndex();
      selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else if (event->type() == QEvent::FocusIn && current_.isValid() &&
               !selection->currentIndex().isValid()) {
      selection->setCurrentIndex(current_, QItemSelectionModel::NoUpdate);
    }
    return false;
  }

 private:
  QListView* list_;
  QPersistentModelIndex current_;
};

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

namespace {
// Marks how a widget is exposed; an interface the toolkit made for it before (its constructor
// may have announced it) is dropped, so that the next query makes the marked one.
void Expose(QWidget* widget, QLatin1String as) {
  widget->setProperty(kExposedAs, as);
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget)) {
    if (dynamic_cast<ReadOnlyText*>(made) == nullptr && dynamic_cast<Paragraph*>(made) == nullptr) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
  }
}
}  // namespace

void ExposeAsReadOnlyText(QLineEdit* edit) {
  Expose(edit, kReadOnlyText);
}

void ExposeAsParagraph(QLabel* label) {
  Expose(label, kParagraph);
}

void KeepRowFocusWithTheList(QListView* list) {
  list->installEventFilter(new RowFocusKeeper(list));
}

void ShowFocusAlways(QWidget* window) {
  window->installEventFilter(new FocusShower(window));
}

}  // namespace zanvel::ui
