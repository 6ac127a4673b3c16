// The input box: a plain-text editor for texts of many megabytes, with QPlainTextEdit's names
// for what the window and its users call. It lays out and draws only what is shown: a line in
// pieces of a few hundred characters, each piece shaped when it comes into view; the rest of
// the text is only counted (where each line starts and how wide it is). Taking a pasted text
// is one pass over it, typing in a long text moves only what follows the caret, and an idle
// box repaints nothing but its caret.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QTextCursor>
#include <QTextLayout>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/memolayout.h"
#include "ui/memotext.h"

class QMimeData;

namespace zanvel::ui {

class TMemo : public QAbstractScrollArea {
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
  qsizetype cursorPosition() const { return cursor_; }
  qsizetype anchorPosition() const { return anchor_; }
  void setCursorPosition(qsizetype position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
  // Move the caret as a key would; false when it cannot move that way.
  bool moveCursor(QTextCursor::MoveOperation operation,
                  QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
  bool hasSelection() const { return cursor_ != anchor_; }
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
  // that it is busy.
  static constexpr qsizetype kTakenAside = 1 << 20;
  // While such a text is taken: the box takes no input, and after a while it says so.
  bool isTakingAside() const { return takingAside_; }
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
  // Whether an edit is remembered for undo, and whether as typing (which joins a run).
  enum class Record { No, Yes, Typing };

  // Every change of the text goes through Edit (and undo and redo through Apply): Apply
  // changes the text and returns the inserted text's length once normalised, Changed tells
  // the view, the signals and assistive technology.
  void Edit(qsizetype from, qsizetype to, const QString& text, Record record);
  qsizetype Apply(qsizetype from, qsizetype to, const QString& text);
  void Changed(bool hadSelection);
  void Remember(TMemoHistory::Step step);
  void SetHistoryEmpty();
  void InsertFromMimeData(const QMimeData* data, qsizetype at, bool replaceSelection);
  void MoveTo(qsizetype position, bool keepAnchor, bool keepColumn = false);
  // The selection from `anchor` to the caret at `position` (no selection when they meet).
  void Select(qsizetype anchor, qsizetype position, bool keepColumn = false);
  void SelectWordAt(qsizetype position);
  // The pointer dragged to a point with the button down: the selection follows it.
  void DragTo(QPoint point);
  // Dragging the selection: whether a point is on it, the drag itself, the move of the
  // selection to where it was dropped in the box, and where a drop would go.
  bool OnSelection(QPoint point) const;
  void StartDrag();
  void MoveSelectionTo(qsizetype at);
  void SetDropAt(qsizetype position);
  void SetClipboardSelection();
  void DeleteSelectionOr(QTextCursor::MoveOperation operation);
  bool HandleEditKey(QKeyEvent* event);
  bool HandleMoveKey(QKeyEvent* event);
  static bool IsEditingKey(QKeyEvent* event);

  // Where a column is drawn from the line's start, the preedit text at the caret included, and
  // the column nearest to an x.
  qreal ColumnX(qsizetype line, qsizetype column) const;
  qsizetype ColumnAt(qsizetype line, qreal x) const;
  qsizetype FirstShownLine() const;
  int ShownLines() const;
  // Where the first line shown is drawn: below the top margin, which scrolls away with the
  // text's first line, as in the stock box.
  qreal LinesTop() const;
  qreal LineY(qsizetype line) const;
  // The lines shown whole where the view is scrolled now.
  int WholeLinesShown() const;
  void UpdateScrollBars();
  void FontChanged();
  void RestartBlink();
  void DrawLine(QPainter& painter, qsizetype line, qreal y, const QRect& clip) const;

  // Preedit text of the input method, drawn at the caret.
  QString preedit_;
  int preeditCursor_ = 0;
  bool preeditCursorShown_ = true;

  void Announce(qsizetype from, const QString& removed, qsizetype insertedLength);
  void AnnounceCursor(bool caretMoved, bool selectionChanged);

  TMemoText text_;
  // What is shown of the text, laid out; apart from the view, so that asking where a position
  // is drawn may shape what it needs.
  std::unique_ptr<TMemoLayout> layout_;
  qsizetype cursor_ = 0;
  qsizetype anchor_ = 0;
  qreal wantedX_ = -1;  // the column kept by up and down
  qreal wantedY_ = -1;  // the height on the screen kept by a run of page keys
  bool tabChangesFocus_ = false;
  TMemoHistory history_;

  // The caret's blink, and whether it is drawn now.
  QBasicTimer blink_;
  bool caretShown_ = false;
  // Mouse selection: by word after a double click, by line after a third click.
  QBasicTimer tripleClick_;
  QPoint tripleClickPoint_;
  // The word or line that a double or triple click selected, while the drag after it extends
  // the selection by words or lines; empty otherwise.
  std::pair<qsizetype, qsizetype> wordSelected_{0, 0};
  std::pair<qsizetype, qsizetype> lineSelected_{0, 0};
  QBasicTimer autoScroll_;
  QPoint dragPoint_;
  bool selecting_ = false;
  bool mightDrag_ = false;  // pressed on the selection, not moved yet
  qsizetype dropAt_ = -1;   // where a drag over the box would drop, while it is over it
  // A long paste: the text is taken aside and the box says so.
  bool takingAside_ = false;
  bool noticeShown_ = false;
  TMemoText TakeAside(std::function<TMemoText()> work);
  static inline std::function<void()> asideHook_;
};

}  // namespace zanvel::ui
