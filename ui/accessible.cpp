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
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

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
const QLatin1String kDocument("document");

// The marked interfaces, which Expose keeps.
class Exposed {
 public:
  virtual ~Exposed() = default;
};

// A read-only line edit: text that can be read, selected and copied, never edited.
class ReadOnlyText : public QAccessibleWidget, public QAccessibleTextInterface, public Exposed {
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
  // No attributes: one run over the whole text.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

// A label read as a paragraph of its window's text.
class Paragraph : public QAccessibleWidget, public Exposed {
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

// A read-only rich text (the help body) as a document with a caret: a screen reader moves
// through it by its caret, reads it all from there, and reads a selected link.
class Document : public QAccessibleWidget, public QAccessibleTextInterface, public Exposed {
 public:
  explicit Document(QTextEdit* edit) : QAccessibleWidget(edit, QAccessible::Document) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // QAccessibleTextInterface, in the document's own character positions.
  void selection(int index, int* start, int* end) const override {
    const QTextCursor cursor = Edit()->textCursor();
    *start = *end = 0;
    if (index == 0 && cursor.hasSelection()) {
      *start = cursor.selectionStart();
      *end = cursor.selectionEnd();
    }
  }
  int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.clearSelection();
    Edit()->setTextCursor(cursor);
  }
  void setSelection(int, int start, int end) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(Clamp(start));
    cursor.setPosition(Clamp(end), QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return Edit()->textCursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(Clamp(position));
    Edit()->setTextCursor(cursor);
  }
  QString text(int start, int end) const override {
    const QString all = Plain();
    if (end < 0 || end > all.size()) end = static_cast<int>(all.size());
    if (start < 0 || start > end) return {};
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Plain().size()); }
  QRect characterRect(int offset) const override {
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(Clamp(offset));
    const QRect at = Edit()->cursorRect(cursor);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QRect next = Edit()->cursorRect(cursor);
    const int width = next.top() == at.top() ? std::max(next.left() - at.left(), 1) : 1;
    const QRect local(at.left(), at.top(), width, at.height());
    return QRect(Edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorForPosition(Edit()->viewport()->mapFromGlobal(point)).position();
  }
  void scrollToSubstring(int start, int) override {
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(Clamp(start));
    Edit()->setTextCursor(cursor);
    Edit()->ensureCursorVisible();
  }
  // No attributes: one run over the whole text.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }
  // Lines are the document's paragraphs, each with its line end, as screen readers read them;
  // the other boundaries as the toolkit finds them.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }
    return Line(Plain(), offset, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
    }
    const QString all = Plain();
    int lineStart = 0;
    int lineEnd = 0;
    Line(all, offset, &lineStart, &lineEnd);
    if (lineStart == 0) {
      *start = *end = -1;
      return {};
    }
    return Line(all, lineStart - 1, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
    }
    const QString all = Plain();
    int lineStart = 0;
    int lineEnd = 0;
    Line(all, offset, &lineStart, &lineEnd);
    if (lineEnd >= all.size()) {
      *start = *end = -1;
      return {};
    }
    return Line(all, lineEnd, start, end);
  }

 private:
  QTextEdit* Edit() const { return static_cast<QTextEdit*>(widget()); }
  // The line that holds `offset`, its line end included.
  static QString Line(const QString& all, int offset, int* start, int* end) {
    offset = std::clamp(offset, 0, static_cast<int>(all.size()));
    const qsizetype before = offset > 0 ? all.lastIndexOf(QChar('\n'), offset - 1) : -1;
    const qsizetype after = all.indexOf(QChar('\n'), offset);
    *start = static_cast<int>(before + 1);
    *end = after < 0 ? static_cast<int>(all.size()) : static_cast<int>(after + 1);
    return all.mid(*start, *end - *start);
  }
  // One character for every position of the document: paragraph and frame boundaries as line
  // ends.
  QString Plain() const {
    QString text = Edit()->document()->toRawText();
    for (QChar& c : text) {
      if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c.unicode() == 0xFDD0 ||
          c.unicode() == 0xFDD1) {
        c = QChar('\n');
      }
    }
    return text;
  }
  int Clamp(int position) const {
    return std::clamp(position, 0, std::max(Edit()->document()->characterCount() - 1, 0));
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
  if (className == QLatin1String("QTextBrowser") && exposedAs == kDocument) {
    return new Document(static_cast<QTextEdit*>(widget));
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
    if (dynamic_cast<Exposed*>(made) == nullptr) {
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

void ExposeAsDocument(QTextBrowser* browser) {
  Expose(browser, kDocument);
}

void KeepRowFocusWithTheList(QListView* list) {
  list->installEventFilter(new RowFocusKeeper(list));
}

void ShowFocusAlways(QWidget* window) {
  window->installEventFilter(new FocusShower(window));
}

}  // namespace zanvel::ui
