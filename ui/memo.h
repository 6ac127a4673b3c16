// The input box: a plain-text editor for texts of many megabytes, with QPlainTextEdit's names
// for what the window and its users call. It lays out and draws only what is shown: a line in
// pieces of a few hundred characters, each piece shaped when it comes into view; the rest of
// the text is only counted (where each line starts and how wide it is). Taking a pasted text
// is one pass over it, typing in a long text moves only what follows the caret, and an idle
// box repaints nothing but its caret.
//
// In parts: the document (TMemoText, its lines and widths, and TMemoHistory, ui/memotext.h),
// the layout of what is shown (TMemoLayout), the control that the keys, the input method, the
// mouse and drags edit through (TMemoControl), and this view, which scrolls and paints through
// the layout, tells the window and assistive technology of changes, and takes long texts aside.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ui/memocontrol.h"
#include "ui/memolayout.h"
#include "ui/memotext.h"

namespace zanvel::ui {

class TMemo : public QAbstractScrollArea, private TMemoControl::View {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The text, its lines joined by "\n" (a line break typed or pasted in any form, CR LF, CR,
  // U+2028 or U+2029, is kept as "\n"); every other character as typed.
  QString toPlainText() const { return text_.Text(); }
  // Replace the whole text; the undo history starts again.
  void setPlainText(const QString& text);
  // Insert at the caret, in place of the selection.
  void insertPlainText(const QString& text);
  // Replace [from, to) of the text, as the user would: undoable, the caret after the new text.
  void replaceText(qsizetype from, qsizetype to, const QString& text);
  // The text with its lines, and where its characters and words begin and end.
  const TMemoText& document() const { return text_; }
  bool isEmpty() const { return text_.Size() == 0; }
  qsizetype textLength() const { return text_.Size(); }
  int blockCount() const;  // lines

  // The caret and the selection's other end, as positions in toPlainText().
  qsizetype cursorPosition() const { return control_->Cursor(); }
  qsizetype anchorPosition() const { return control_->Anchor(); }
  void setCursorPosition(qsizetype position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
  // Move the caret as a key would; false when it cannot move that way.
  bool moveCursor(QTextCursor::MoveOperation operation,
                  QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
  bool hasSelection() const { return control_->HasSelection(); }
  QString selectedText() const;
  // The caret's rectangle in the viewport's coordinates.
  QRect cursorRect() const;
  // The rectangle of the character at a position, in the viewport's coordinates.
  QRect characterRect(qsizetype position) const;
  // The position nearest to a point of the viewport.
  qsizetype positionAt(QPoint point) const;
  void ensureCursorVisible();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  bool tabChangesFocus() const { return tabChangesFocus_; }
  void setTabChangesFocus(bool changes) { tabChangesFocus_ = changes; }
  bool isUndoAvailable() const { return history_.CanUndo(); }
  // How many steps can be undone (a run of typing is one).
  int availableUndoSteps() const { return history_.UndoSteps(); }
  bool isRedoAvailable() const { return history_.CanRedo(); }

  // Colours of a range of the text, asked for only as the range comes into view: the formats'
  // positions are positions in toPlainText(). recolour() asks again for what is shown.
  using Colouring = TMemoLayout::Colouring;
  void setColouring(Colouring colouring);
  void recolour();
  // Ask again only for the colours of what is shown of [from, to).
  void recolour(qsizetype from, qsizetype to);
  // The formats that the drawn pieces of a line were shaped with, in positions of
  // toPlainText(): the colours the box shows there (nothing for a line not drawn since its
  // text or its colours changed).
  QList<QTextLayout::FormatRange> drawnFormats(qsizetype line) const;

  // A text at least this long is taken aside, on a thread of its own, while the window says
  // that it is busy. A change that takes it is waited for without serving events for a short
  // while; a longer one returns to the caller's event loop and ends through it.
  static constexpr qsizetype kTakenAside = 1 << 20;
  // While such a text is taken: the box takes no input, and after a while it says so.
  bool isTakingAside() const { return takingAside_; }
  // Run `then` once the text is in: at once when none is being taken aside.
  void whenTextIsIn(std::function<void()> then);

  bool isBusyNoticeShown() const { return noticeShown_; }
  // Run on the thread of a text taken aside, before the text is taken: tests hold it there.
  static void setTakenAsideHook(std::function<void()> hook) { asideHook_ = std::move(hook); }

 public slots:
  void clear();
  void selectAll();
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();

 signals:
  // [from, from + removed) of the text became [from, from + added); textChanged follows.
  void contentsChange(qsizetype from, qsizetype removed, qsizetype added);
  void textChanged();
  void cursorPositionChanged();
  void selectionChanged();
  void copyAvailable(bool available);
  void undoAvailable(bool available);
  void redoAvailable(bool available);
  // From the thread of a text taken aside to the box's, queued: the text has been taken.
  // Without arguments, so that what it hands over goes through members under asideMutex_.
  void asideEnded(QPrivateSignal);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void timerEvent(QTimerEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Every change of the text goes through Edit (and undo and redo through Apply): Apply
  // changes the text and gives `then` the inserted text's length once normalised (for a text
  // taken aside, once it is in), Changed tells the view, the signals and assistive technology.
  void Edit(qsizetype from, qsizetype to, const QString& text,
            TMemoHistory::Record record) override;
  void Apply(qsizetype from, qsizetype to, const QString& text,
             std::function<void(qsizetype inserted)> then);
  void Changed(bool hadSelection);
  void Remember(TMemoHistory::Step step);
  void SetHistoryEmpty();

  // What the control asks of the view.
  QAbstractScrollArea* Widget() override { return this; }
  bool TakingAside() const override { return takingAside_; }
  void WhenTextIsIn(std::function<void()> then) override { whenTextIsIn(std::move(then)); }
  qsizetype PositionAt(QPoint point) const override { return positionAt(point); }
  QRect CharacterRect(qsizetype position) const override { return characterRect(position); }
  qreal XAt(QPoint point) const override;
  qreal LineHeight() const override { return layout_->LineHeight(); }
  void ScrollLines(int lines) override;
  void ScrollToward(QPoint point) override;
  void EnsureCaretVisible() override { ensureCursorVisible(); }
  void Undo() override { undo(); }
  void Redo() override { redo(); }
  void UndoneCaretAt(qsizetype position) override;
  void CaretMoved(bool caretMoved, bool selectionMoved, bool hadSelection) override;
  void PreeditChanged(const QString& text, QList<QTextLayout::FormatRange> formats,
                      bool ended) override;
  void Update(const QRect& rect) override;

  // Where a column is drawn from the line's start, the preedit text at the caret included, and
  // the column nearest to an x.
  qreal ColumnX(qsizetype line, qsizetype column) const override;
  qsizetype ColumnAt(qsizetype line, qreal x) const override;
  qsizetype FirstShownLine() const override;
  int ShownLines() const;
  // Where the first line shown is drawn: below the top margin, which scrolls away with the
  // text's first line, as in the stock box.
  qreal LinesTop() const override;
  qreal LineY(qsizetype line) const override;
  // The lines shown whole where the view is scrolled now.
  int WholeLinesShown() const override;
  void UpdateScrollBars();
  void FontChanged();
  void RestartBlink();
  void DrawLine(QPainter& painter, qsizetype line, qreal y, const QRect& clip) const;

  void Announce(qsizetype from, const QString& removed, qsizetype insertedLength);
  void AnnounceCursor(bool caretMoved, bool selectionChanged);

  TMemoText text_;
  TMemoHistory history_;
  // What is shown of the text, laid out; apart from the view, so that asking where a position
  // is drawn may shape what it needs.
  std::unique_ptr<TMemoLayout> layout_;
  // The caret, the selection and the input that moves them.
  std::unique_ptr<TMemoControl> control_;
  bool tabChangesFocus_ = false;

  // The caret's blink, and whether it is drawn now.
  QBasicTimer blink_;
  bool caretShown_ = false;
  // A long paste: the text is taken aside and the box says so.
  bool takingAside_ = false;
  bool noticeShown_ = false;
  QTimer notice_;
  // Run `work` on a thread of its own; `done` gets its text on the box's thread.
  void TakeAside(std::function<TMemoText()> work, std::function<void(TMemoText)> done);
  // On the box's thread once the thread has taken the text: join it and hand the text on.
  void FinishAside();
  std::thread asideThread_;
  std::function<TMemoText()> asideWork_;  // the thread's, from its start to its end
  std::function<void(TMemoText)> asideDone_;
  std::vector<std::function<void()>> whenIn_;  // waiting for the text to be in
  std::mutex asideMutex_;
  std::condition_variable asideChanged_;
  bool asideFinished_ = false;
  TMemoText asideText_;
  std::exception_ptr asideFailure_;
  static inline std::function<void()> asideHook_;
};

}  // namespace zanvel::ui
