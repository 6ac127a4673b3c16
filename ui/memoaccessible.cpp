// The input box's accessible interface.
#include "ui/memoaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <tuple>

#include "ui/memo.h"

namespace zanvel::ui {

class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Memo()->toPlainText();
    return QAccessibleWidget::text(kind);
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) {
      QAccessibleWidget::setText(kind, text);
      return;
    }
    Memo()->Edit(0, Memo()->textLength(), text, TMemo::Record::Yes);
  }

  // The text interface.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Memo()->hasSelection()) return;
    *start = Clamp(std::min(Memo()->cursorPosition(), Memo()->anchorPosition()));
    *end = Clamp(std::max(Memo()->cursorPosition(), Memo()->anchorPosition()));
  }
  int selectionCount() const override { return Memo()->hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Memo()->setCursorPosition(Memo()->cursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    Memo()->setCursorPosition(start);
    Memo()->setCursorPosition(end, QTextCursor::KeepAnchor);
  }
  int cursorPosition() const override { return Clamp(Memo()->cursorPosition()); }
  void setCursorPosition(int position) override { Memo()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    start = std::max(0, start);
    if (end < 0 || end > characterCount()) end = characterCount();
    return start < end ? Memo()->toPlainText().mid(start, end - start) : QString();
  }
  int characterCount() const override { return Clamp(Memo()->textLength()); }
  QRect characterRect(int offset) const override {
    const QRect rect = Memo()->characterRect(offset);
    return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Memo()->viewport()->mapFromGlobal(point);
    if (!Memo()->viewport()->rect().contains(local)) return -1;
    return Clamp(Memo()->positionAt(local));
  }
  void scrollToSubstring(int start, int end) override {
    // The caret goes there, as the stock box's interface does it.
    Memo()->setCursorPosition(end);
    Memo()->setCursorPosition(start, QTextCursor::KeepAnchor);
    Memo()->ensureCursorVisible();
  }
  QString attributes(int offset, int* start, int* end) const override {
    // One run of plain text.
    (void)offset;
    *start = 0;
    *end = characterCount();
    return QString();
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    TextAt(offset, type, start, end);
    if (*start <= 0 || type == QAccessible::NoBoundary) {
      *start = *end = -1;
      return QString();
    }
    return TextAt(*start - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    TextAt(offset, type, start, end);
    if (*end < 0 || *end >= characterCount() || type == QAccessible::NoBoundary) {
      *start = *end = -1;
      return QString();
    }
    return TextAt(*end, type, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    return TextAt(offset, type, start, end);
  }

  // The editable text interface: changes as the user's own, undoable.
  void deleteText(int start, int end) override {
    Memo()->Edit(start, end, QString(), TMemo::Record::Yes);
  }
  void insertText(int offset, const QString& text) override {
    Memo()->Edit(offset, offset, text, TMemo::Record::Yes);
  }
  void replaceText(int start, int end, const QString& text) override {
    Memo()->Edit(start, end, text, TMemo::Record::Yes);
  }

 private:
  TMemo* Memo() const { return static_cast<TMemo*>(widget()); }
  static int Clamp(qsizetype value) {
    return static_cast<int>(std::min<qsizetype>(value, INT_MAX));
  }

  // The character, word, line or whole text at an offset. A line is given with its line
  // break; a word ends at white space or ASCII punctuation, as the word keys have it.
  QString TextAt(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
    const TMemoText& text = Memo()->text_;
    const int size = characterCount();
    *start = *end = -1;
    if (type == QAccessible::NoBoundary) {
      *start = 0;
      *end = size;
      return text.Text();
    }
    if (offset < 0 || offset > size) return QString();
    const qsizetype line = text.LineOf(offset);
    const qsizetype lineStart = text.LineStart(line);
    qsizetype from = offset;
    qsizetype to = offset;
    switch (type) {
      case QAccessible::CharBoundary:
        if (offset == size) {
          *start = *end = size;
          return QString();
        }
        to = Memo()->NextCharacter(offset);
        break;
      case QAccessible::WordBoundary:
        // The word as the word keys and a double click find it.
        std::tie(from, to) = Memo()->WordAt(offset);
        break;
      default:  // sentences, paragraphs and lines: the line
        from = lineStart;
        to = line + 1 < text.Lines() ? text.LineStart(line + 1) : text.Size();
        break;
    }
    *start = Clamp(from);
    *end = Clamp(to);
    return text.Text().mid(from, to - from);
  }
};

namespace {

QAccessibleInterface* MemoInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(TMemo::staticMetaObject.className())) return nullptr;
  return new TMemoAccessible(static_cast<TMemo*>(object));
}

}  // namespace

void InstallMemoAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(MemoInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace zanvel::ui
