// How the input box is edited: the caret and the selection, the keys, the input method's
// preedit text, the mouse with its double and triple clicks, and dragging and dropping text.
// The box's view hands it its events; it answers through the view's narrow interface below
// (what is where on the screen, a change of the text, the caret moved).
#pragma once

#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>
#include <utility>

#include "ui/memotext.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QAbstractScrollArea;

namespace zanvel::ui {

class TMemoControl {
 public:
  // What the control asks of the box that shows the text.
  class View {
   public:
    // The box itself: timers, drags and the focus go through it.
    virtual QAbstractScrollArea* Widget() = 0;
    // Whether the box is busy taking a long text aside (it takes no input meanwhile).
    virtual bool TakingAside() const = 0;
    // Run `then` once the text is in (at once when none is being taken aside).
    virtual void WhenTextIsIn(std::function<void()> then) = 0;
    // Where things are: the position nearest to a point of the viewport, a character's
    // rectangle, where a column is drawn from its line's start and the column nearest an x, the
    // x from a line's start under a point, a line's top, the lines shown.
    virtual qsizetype PositionAt(QPoint point) const = 0;
    virtual QRect CharacterRect(qsizetype position) const = 0;
    virtual qreal ColumnX(qsizetype line, qsizetype column) const = 0;
    virtual qsizetype ColumnAt(qsizetype line, qreal x) const = 0;
    virtual qreal XAt(QPoint point) const = 0;
    virtual qreal LineY(qsizetype line) const = 0;
    virtual qreal LineHeight() const = 0;
    virtual qreal LinesTop() const = 0;
    virtual int WholeLinesShown() const = 0;
    virtual qsizetype FirstShownLine() const = 0;
    // Scrolling: by lines, a step toward a point outside the view, the caret brought into view.
    virtual void ScrollLines(int lines) = 0;
    virtual void ScrollToward(QPoint point) = 0;
    virtual void EnsureCaretVisible() = 0;
    // A change of the text, the caret after it; undo and redo.
    virtual void Edit(qsizetype from, qsizetype to, const QString& text,
                      TMemoHistory::Record record) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // The last change, undone, puts the caret at a position.
    virtual void UndoneCaretAt(qsizetype position) = 0;
    // The caret or the selection moved (hadSelection: before the move).
    virtual void CaretMoved(bool caretMoved, bool selectionMoved, bool hadSelection) = 0;
    // The input method's preedit text changed; `ended`: a composition ended.
    virtual void PreeditChanged(const QString& text, QList<QTextLayout::FormatRange> formats,
                                bool ended) = 0;
    // A part of the viewport to draw again (all of it where the rectangle is null).
    virtual void Update(const QRect& rect = QRect()) = 0;

   protected:
    ~View() = default;
  };

  TMemoControl(View& view, const TMemoText& text);

  // The caret and the selection's other end.
  qsizetype Cursor() const { return cursor_; }
  qsizetype Anchor() const { return anchor_; }
  bool HasSelection() const { return cursor_ != anchor_; }
  qsizetype SelectionStart() const { return std::min(cursor_, anchor_); }
  qsizetype SelectionEnd() const { return std::max(cursor_, anchor_); }
  QString SelectedText() const;
  // The caret and the selection's other end put where a change of the text left them, with no
  // signal: the change tells.
  void Place(qsizetype cursor, qsizetype anchor);
  // The column kept by up and down and the height kept by page keys forgotten (the text
  // changed).
  void ForgetColumn();

  // The caret moved to a position (keepAnchor: selecting), and the selection from an anchor to
  // the caret at a position; keepColumn keeps the column that up and down keep.
  void MoveTo(qsizetype position, bool keepAnchor, bool keepColumn = false);
  void Select(qsizetype anchor, qsizetype position, bool keepColumn = false);
  // Move the caret as a key would; false when it cannot move that way.
  bool Move(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode);
  void SelectAll();
  void Copy();
  void Cut();
  void Paste();

  // The input method's preedit text, drawn at the caret, and its own cursor in it.
  const QString& Preedit() const { return preedit_; }
  int PreeditCursor() const { return preeditCursor_; }
  bool PreeditCursorShown() const { return preeditCursorShown_; }
  // Where a drag over the box would drop its text, while it is over it; else -1.
  qsizetype DropAt() const { return dropAt_; }

  // Whether a key is the box's own rather than a shortcut of the window's.
  static bool IsEditingKey(QKeyEvent* event);
  // The box's events; Timer says whether the timer was the control's.
  void KeyPress(QKeyEvent* event);
  void InputMethod(QInputMethodEvent* event);
  void MousePress(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseRelease(QMouseEvent* event);
  void MouseDoubleClick(QMouseEvent* event);
  void DragEnter(QDragEnterEvent* event);
  void DragMove(QDragMoveEvent* event);
  void DragLeave();
  void Drop(QDropEvent* event);
  bool Timer(int id);

 private:
  void InsertFromMimeData(const QMimeData* data, qsizetype at, bool replaceSelection);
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

  View& view_;
  const TMemoText& text_;
  qsizetype cursor_ = 0;
  qsizetype anchor_ = 0;
  qreal wantedX_ = -1;  // the column kept by up and down
  qreal wantedY_ = -1;  // the height on the screen kept by a run of page keys
  QString preedit_;
  int preeditCursor_ = 0;
  bool preeditCursorShown_ = true;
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
  qsizetype dropAt_ = -1;
};

}  // namespace zanvel::ui
