// The input box's accessible interface.
#include "ui/memoaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "ui/memo.h"

namespace zanvel::ui {

class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

  // The casts matter: the caller gets a void pointer and reads it as the interface it asked for,
  // and with several base classes each base lies at its own address inside the object.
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
    Memo()->replaceText(0, Memo()->textLength(), text);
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
  // Around an offset: the character, the word, the sentence and the line (the line break left
  // out), as the stock plain-text box answers, so that a screen reader reads both alike.
  // Before and after are the piece at the one that ends just before and starts at the end.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    auto [from, to] = Around(offset, type);
    if (from > 0) std::tie(from, to) = Around(from - 1, type);
    return Answer(from, to, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    auto [from, to] = Around(offset, type);
    std::tie(from, to) = Around(to, type);
    return Answer(from, to, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    const auto [from, to] = Around(offset, type);
    return Answer(from, to, start, end);
  }

  // The editable text interface: changes as the user's own, undoable.
  void deleteText(int start, int end) override { Memo()->replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override {
    Memo()->replaceText(offset, offset, text);
  }
  void replaceText(int start, int end, const QString& text) override {
    Memo()->replaceText(start, end, text);
  }

  // The caret's line, or at most kUpdateReach characters each side of the caret in a longer one.
  static void CompositionEnded(TMemo* memo) {
    if (!QAccessible::isActive()) return;
    const TMemoText& text = memo->document();
    const qsizetype caret = memo->cursorPosition();
    const qsizetype line = text.LineOf(caret);
    const qsizetype from = std::max(text.LineStart(line), caret - kUpdateReach);
    const qsizetype to = std::min(text.LineEnd(line), caret + kUpdateReach);
    if (from == to) return;
    const QString shown = text.Text().mid(from, to - from);
    QAccessibleTextUpdateEvent update(memo, Clamp(from), shown, shown);
    QAccessible::updateAccessibility(&update);
  }

 private:
  static constexpr qsizetype kUpdateReach = 1024;

  TMemo* Memo() const { return static_cast<TMemo*>(widget()); }
  static int Clamp(qsizetype value) {
    // Text positions are qsizetype and may exceed an int; they stop at INT_MAX instead of wrapping
    // to negative offsets.
    return static_cast<int>(std::min<qsizetype>(value, INT_MAX));
  }

  QString Answer(qsizetype from, qsizetype to, int* start, int* end) const {
    *start = Clamp(from);
    *end = Clamp(to);
    return Memo()->document().Text().mid(from, to - from);
  }

  // The piece of the text around an offset. An offset outside the text stands for the caret.
  // A word starts where the word keys stop going back (from just after the offset, unless the
  // offset ends the line after a space or punctuation) and runs to the word's end; a sentence is
  // found within its line.
  std::pair<qsizetype, qsizetype> Around(qsizetype offset,
                                         QAccessible::TextBoundaryType type) const {
    const TMemoText& text = Memo()->document();
    const qsizetype size = text.Size();
    if (offset < 0 || offset > size) offset = Memo()->cursorPosition();
    if (type == QAccessible::NoBoundary) return {0, size};
    if (type == QAccessible::CharBoundary) return {offset, text.NextCharacter(offset)};
    const qsizetype line = text.LineOf(offset);
    const qsizetype lineStart = text.LineStart(line);
    const qsizetype lineEnd = text.LineEnd(line);
    if (type == QAccessible::WordBoundary) {
      qsizetype from = offset;
      if (offset > lineStart) {
        const QChar before = text.Text().at(offset - 1);
        if (offset < lineEnd) {
          from = text.WordBoundary(offset + 1, false);
        } else if (!before.isSpace() && !TMemoText::SeparatesWords(before)) {
          from = text.WordBoundary(offset, false);
        }
      }
      return {from, from < lineEnd ? text.WordEnd(from) : from};
    }
    if (type == QAccessible::SentenceBoundary) {
      const QString lineText = text.Text().mid(lineStart, lineEnd - lineStart);
      QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, lineText);
      const qsizetype within = offset - lineStart;
      finder.setPosition(within);
      qsizetype previous = within;
      if (!finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
        previous = finder.toPreviousBoundary();
      }
      const qsizetype next = finder.toNextBoundary();
      return {previous >= 0 ? lineStart + previous : lineStart,
              next >= 0 ? lineStart + next : lineEnd};
    }
    return {lineStart, lineEnd};  // lines and paragraphs: the box does not wrap
  }
};

namespace {

QAccessibleInterface* MemoInterface(const QString& className, QObject* object) {
  // Returning null leaves objects of other classes to other factories; the name check is also what
  // makes the cast below valid.
  if (className != QLatin1String(TMemo::staticMetaObject.className())) return nullptr;
  return new TMemoAccessible(static_cast<TMemo*>(object));
}

}  // namespace

void AnnounceCompositionEnded(TMemo* memo) {
  TMemoAccessible::CompositionEnded(memo);
}

void InstallMemoAccessible() {
  // A local static runs its initialiser once, so calls by later boxes install nothing more.
  static const bool installed = [] {
    QAccessible::installFactory(MemoInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace zanvel::ui
