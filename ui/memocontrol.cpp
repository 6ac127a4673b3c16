// How the input box is edited.
#include "ui/memocontrol.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace zanvel::ui {

namespace {

// The change of the keys that move the caret: the key, the move, and whether it selects.
struct MoveKey {
  QKeySequence::StandardKey key;
  QTextCursor::MoveOperation operation;
  bool select;
};
// Both IsEditingKey and HandleMoveKey walk this table, so a key added here is claimed and carried
// out alike. The first match wins. The page keys stay out of it because they scroll the view as
// well as move the caret.
constexpr MoveKey kMoveKeys[] = {
    {QKeySequence::MoveToNextChar, QTextCursor::NextCharacter, false},
    {QKeySequence::MoveToPreviousChar, QTextCursor::PreviousCharacter, false},
    {QKeySequence::SelectNextChar, QTextCursor::NextCharacter, true},
    {QKeySequence::SelectPreviousChar, QTextCursor::PreviousCharacter, true},
    {QKeySequence::MoveToNextWord, QTextCursor::NextWord, false},
    {QKeySequence::MoveToPreviousWord, QTextCursor::PreviousWord, false},
    {QKeySequence::SelectNextWord, QTextCursor::NextWord, true},
    {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord, true},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, false},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, false},
    {QKeySequence::SelectNextLine, QTextCursor::Down, true},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, true},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, false},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, false},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, true},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, true},
    {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, false},
    {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, false},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, true},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, true},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, false},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, false},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, true},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, true},
};
// Used by IsEditingKey alone. HandleMoveKey names the same four keys itself, so a change here has
// to be made there too.
constexpr QKeySequence::StandardKey kPageKeys[] = {
    QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage};
// The commands HandleEditKey carries out, listed again for IsEditingKey; the two have to be kept
// in step, or a key is carried out without being claimed.
constexpr QKeySequence::StandardKey kEditKeys[] = {QKeySequence::Undo,
                                                   QKeySequence::Redo,
                                                   QKeySequence::Cut,
                                                   QKeySequence::Copy,
                                                   QKeySequence::Paste,
                                                   QKeySequence::SelectAll,
                                                   QKeySequence::Delete,
                                                   QKeySequence::Backspace,
                                                   QKeySequence::DeleteEndOfWord,
                                                   QKeySequence::DeleteStartOfWord,
                                                   QKeySequence::DeleteEndOfLine,
                                                   QKeySequence::InsertParagraphSeparator,
                                                   QKeySequence::InsertLineSeparator};

}  // namespace

// The text comes in const: this class reads it directly but makes its changes through view_.Edit.
TMemoControl::TMemoControl(View& view, const TMemoText& text) : view_(view), text_(text) {}

// Sets both ends as given, with no clamping, no CaretMoved call and no reset of the wanted column;
// that is what sets it apart from Select. The caller must pass positions that lie within the text.
void TMemoControl::Place(qsizetype cursor, qsizetype anchor) {
  cursor_ = cursor;
  anchor_ = anchor;
}

// A negative value means that nothing is remembered, so the next vertical move measures the
// caret's place anew.
void TMemoControl::ForgetColumn() {
  wantedX_ = -1;
  wantedY_ = -1;
}

// The caret may stand on either side of the anchor, hence the min and max. Without a selection
// both are equal and the result is empty.
QString TMemoControl::SelectedText() const {
  const qsizetype from = std::min(cursor_, anchor_);
  return text_.Text().mid(from, std::max(cursor_, anchor_) - from);
}

// The anchor goes to the start and the caret to the end, so a following Shift+move changes the
// selection at the end of the text.
void TMemoControl::SelectAll() {
  if (view_.TakingAside()) return;
  Select(0, text_.Size());
  SetClipboardSelection();
}

// Without a selection the clipboard keeps what it had, instead of being overwritten with an empty
// text.
void TMemoControl::Copy() {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemoControl::Cut() {
  if (!HasSelection()) return;
  // Before the edit, since the selected text can no longer be read once it is removed.
  Copy();
  view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(),
             TMemoHistory::Record::Yes);
}

// The position counts only when nothing is selected; otherwise the pasted text takes the
// selection's place.
void TMemoControl::Paste() {
  InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), cursor_, true);
}

// Shared by paste, middle click and drop. The last two pass replaceSelection as false, so their
// text goes in at `at` whatever is selected. Data that is null or holds no text leaves the box as
// it was.
void TMemoControl::InsertFromMimeData(const QMimeData* data, qsizetype at, bool replaceSelection) {
  if (view_.TakingAside() || data == nullptr || !data->hasText()) return;
  // Another program's text travels through the X server first: that wait is the box's too.
  const bool foreign = !QGuiApplication::clipboard()->ownsClipboard();
  // Override cursors stack, so this one has to be taken off again under the same condition, and
  // before the return for an empty text below.
  if (foreign) QApplication::setOverrideCursor(Qt::BusyCursor);
  const QString text = data->text();
  if (foreign) QApplication::restoreOverrideCursor();
  // Otherwise pasting an empty text over a selection would delete the selection.
  if (text.isEmpty()) return;
  if (replaceSelection && HasSelection()) {
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), text,
               TMemoHistory::Record::Yes);
  } else {
    view_.Edit(at, at, text, TMemoHistory::Record::Yes);
  }
}

// Without keepAnchor both ends get the same position, which drops any selection. Positions outside
// the text are brought to its nearest end, so callers may pass one that is too large or negative.
void TMemoControl::MoveTo(qsizetype position, bool keepAnchor, bool keepColumn) {
  position = std::clamp<qsizetype>(position, 0, text_.Size());
  Select(keepAnchor ? anchor_ : position, position, keepColumn);
}

// Mouse, keys and input method all set the selection through here. The anchor is the end that
// stays and `position` is the caret, so the anchor may be the larger: Select(6, 0) selects 0 to 6
// with the caret at the start.
void TMemoControl::Select(qsizetype anchor, qsizetype position, bool keepColumn) {
  position = std::clamp<qsizetype>(position, 0, text_.Size());
  anchor = std::clamp<qsizetype>(anchor, 0, text_.Size());
  const qsizetype oldCursor = cursor_;
  const qsizetype oldAnchor = anchor_;
  const bool hadSelection = HasSelection();
  cursor_ = position;
  anchor_ = anchor;
  if (!keepColumn) wantedX_ = -1;
  // Cleared even with keepColumn, so Up and Down end a run of page keys. HandleMoveKey therefore
  // sets it again after its own move.
  wantedY_ = -1;
  // The remembered column is already forgotten by now, even if neither end has changed; the view
  // hears only of real changes.
  if (cursor_ == oldCursor && anchor_ == oldAnchor) return;
  view_.CaretMoved(cursor_ != oldCursor, hadSelection || HasSelection(), hadSelection);
}

void TMemoControl::SelectWordAt(qsizetype position) {
  const qsizetype line = text_.LineOf(position);
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  // An empty line has no word to take, so just the caret goes there.
  if (lineStart == lineEnd) {
    MoveTo(position, false);
    return;
  }
  auto [start, end] = text_.WordAt(position);
  // A number is one word whole, with its decimal point and exponent (123.45e6).
  const qsizetype from = std::max(lineStart, position - TMemoText::kBoundaryWindow);
  // The window bounds the work on a very long line, and keeping it within the line stops a word
  // from reaching across a line break.
  const qsizetype to = std::min(lineEnd, position + TMemoText::kBoundaryWindow);
  const QString window = QStringView(text_.Text()).mid(from, to - from).toString();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  // The finder counts from the start of the window, so `from` is taken off here and added back
  // below.
  finder.setPosition(start - from);
  qsizetype itemStart = start - from;
  if (!finder.isAtBoundary() ||
      !finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
    itemStart = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
  }
  // Set again because toPreviousBoundary may have returned -1 at the start of the window, which
  // was turned into 0.
  finder.setPosition(itemStart);
  qsizetype itemEnd = finder.toNextBoundary();
  if (itemEnd < 0) itemEnd = window.size();
  const QStringView item = QStringView(window).mid(itemStart, itemEnd - itemStart);
  // The finder's item replaces the word only if it holds a digit and covers the whole word. In "a
  // 123.45e6 b", with a window from 0 and WordAt giving 6 to 10 ("45e6"), the item runs from 2 to
  // 10 and the whole number is selected. Words without digits stay as WordAt found them.
  if (std::any_of(item.begin(), item.end(), [](QChar ch) { return ch.isDigit(); }) &&
      from + itemStart <= start && from + itemEnd >= end) {
    start = from + itemStart;
    end = from + itemEnd;
  }
  Select(start, end);
  // Kept for DragTo, which extends by whole words from here for as long as the two ends differ.
  wordSelected_ = {start, end};
}

// Works out a target, then leaves clamping and telling the view to MoveTo. It returns false if
// neither caret nor selection would change or the operation is not handled; NoMove counts as done.
bool TMemoControl::Move(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
  const bool keep = mode == QTextCursor::KeepAnchor;
  const qsizetype line = text_.LineOf(cursor_);
  qsizetype target = cursor_;
  bool keepColumn = false;
  switch (operation) {
    case QTextCursor::NoMove:
      return true;
    case QTextCursor::Start:
      target = 0;
      break;
    case QTextCursor::End:
      target = text_.Size();
      break;
    case QTextCursor::StartOfLine:
    case QTextCursor::StartOfBlock:
      target = text_.LineStart(line);
      break;
    case QTextCursor::EndOfLine:
    case QTextCursor::EndOfBlock:
      target = text_.LineEnd(line);
      break;
    case QTextCursor::PreviousBlock:
      if (line == 0) return false;
      target = text_.LineStart(line - 1);
      break;
    case QTextCursor::NextBlock:
      if (line + 1 >= text_.Lines()) return false;
      target = text_.LineStart(line + 1);
      break;
    case QTextCursor::PreviousCharacter:
    case QTextCursor::Left:
      // A selection collapses to its start first.
      target =
          !keep && HasSelection() ? std::min(cursor_, anchor_) : text_.PreviousCharacter(cursor_);
      break;
    case QTextCursor::NextCharacter:
    case QTextCursor::Right:
      target = !keep && HasSelection() ? std::max(cursor_, anchor_) : text_.NextCharacter(cursor_);
      break;
    case QTextCursor::PreviousWord:
    case QTextCursor::WordLeft:
    case QTextCursor::StartOfWord:
      target = text_.WordBoundary(cursor_, false);
      break;
    case QTextCursor::NextWord:
    case QTextCursor::WordRight:
    case QTextCursor::EndOfWord:
      target = text_.WordBoundary(cursor_, true);
      break;
    case QTextCursor::Up:
    case QTextCursor::Down: {
      const qsizetype next = operation == QTextCursor::Up ? line - 1 : line + 1;
      // On the first or last line the caret stays where it is and so does a selection;
      // HandleMoveKey turns the selecting keys into Start or End before it gets here.
      if (next < 0 || next >= text_.Lines()) return false;
      if (wantedX_ < 0) wantedX_ = view_.ColumnX(line, cursor_ - text_.LineStart(line));
      target = text_.LineStart(next) + view_.ColumnAt(next, wantedX_);
      // Without this Select would forget wantedX_, and the caret would drift left after passing a
      // short line.
      keepColumn = true;
      break;
    }
    default:
      return false;
  }
  // A selection may still have to collapse when the caret is already at the target. With the
  // anchor at 3 and the caret at 8, Right gives 8 again, yet MoveTo must run to drop the
  // selection.
  if (target == cursor_ && (keep || !HasSelection())) return false;
  MoveTo(target, keep, keepColumn);
  return true;
}

// This is the X11 selection that the middle button pastes, not the clipboard of Ctrl+C. An empty
// selection leaves the earlier text there, so a plain click does not wipe it.
void TMemoControl::SetClipboardSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

// A selection is deleted whatever the operation. Otherwise the operation tells how far to delete
// from the caret, which is itself one end of the range.
void TMemoControl::DeleteSelectionOr(QTextCursor::MoveOperation operation) {
  if (HasSelection()) {
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(),
               TMemoHistory::Record::Yes);
    return;
  }
  qsizetype from = cursor_;
  qsizetype to = cursor_;
  switch (operation) {
    case QTextCursor::PreviousCharacter:
      // Backspace takes one character, a surrogate pair whole, so that an accent typed after
      // its letter can be taken back alone.
      from = cursor_ - 1;
      // With a pair at 4 and 5 and the caret at 6, `from` is 5, a low surrogate, and becomes 4.
      // The test for `from > 0` comes first so that nothing is read before the start of the text.
      if (from > 0 && QChar::isLowSurrogate(text_.Text().at(from).unicode()) &&
          QChar::isHighSurrogate(text_.Text().at(from - 1).unicode())) {
        --from;
      }
      break;
    case QTextCursor::NextCharacter:
      to = text_.NextCharacter(cursor_);
      break;
    case QTextCursor::PreviousWord:
      from = text_.WordBoundary(cursor_, false);
      break;
    case QTextCursor::NextWord:
      to = text_.WordBoundary(cursor_, true);
      break;
    case QTextCursor::EndOfLine:
      to = text_.LineEnd(text_.LineOf(cursor_));
      // At the end of a line its line break is taken, which joins the next line: in "ab\ncd" with
      // the caret at 2, `to` becomes 3. At the end of the text `to` stays at the caret and nothing
      // is deleted.
      if (to == cursor_) to = std::min(cursor_ + 1, text_.Size());
      break;
    default:
      return;
  }
  // Backspace at the start of the text gives -1; the other operations give an empty range when
  // there is nothing left to take.
  if (from < 0 || from == to) return;
  // Recorded as typing, like the characters from KeyPress, whereas deleting a selection is
  // recorded with Yes.
  view_.Edit(from, to, QString(), TMemoHistory::Record::Typing);
}

// Only tells whether the box has a use for the key and changes nothing. It has to cover what
// KeyPress would take, both the commands and the plain characters.
bool TMemoControl::IsEditingKey(QKeyEvent* event) {
  for (const MoveKey& move : kMoveKeys) {
    if (event->matches(move.key)) return true;
  }
  for (const QKeySequence::StandardKey key : kPageKeys) {
    if (event->matches(key)) return true;
  }
  for (const QKeySequence::StandardKey key : kEditKeys) {
    if (event->matches(key)) return true;
  }
  // The keypad flag is masked out so that keypad Enter and arrows count like the main ones.
  // Combinations with Ctrl or Alt are claimed through the tables above alone.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Delete:
      case Qt::Key_Backspace:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Tab:
        return true;
      default:
        // Qt gives character keys their Unicode values, all below Key_Escape, where its special
        // keys begin; a function key such as F1 therefore gives false.
        return event->key() < Qt::Key_Escape;  // the printable keys
    }
  }
  return false;
}

// Returns true once a command is recognised, even if it had nothing to do, such as Copy without a
// selection. The key is then accepted and does not go on to be taken as a move or as text.
bool TMemoControl::HandleEditKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    view_.Undo();
  } else if (event->matches(QKeySequence::Redo)) {
    view_.Redo();
  } else if (event->matches(QKeySequence::Cut)) {
    Cut();
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    DeleteSelectionOr(QTextCursor::PreviousWord);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    DeleteSelectionOr(QTextCursor::NextWord);
  } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
    DeleteSelectionOr(QTextCursor::EndOfLine);
  } else if (event->matches(QKeySequence::Delete)) {
    DeleteSelectionOr(QTextCursor::NextCharacter);
  } else if (event->key() == Qt::Key_Backspace &&
             (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
    // The key is tested directly so that Shift+Backspace deletes a character as well. With Ctrl or
    // Alt it does not get here.
    DeleteSelectionOr(QTextCursor::PreviousCharacter);
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    // Enter and Shift+Enter both begin a new line.
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QStringLiteral("\n"),
               TMemoHistory::Record::Yes);
  } else {
    return false;
  }
  return true;
}

bool TMemoControl::HandleMoveKey(QKeyEvent* event) {
  for (const MoveKey& move : kMoveKeys) {
    if (event->matches(move.key)) {
      QTextCursor::MoveOperation operation = move.operation;
      // Selecting down from the last line takes the rest of it, up from the first line the
      // start of it.
      const qsizetype line = text_.LineOf(cursor_);
      // Move returns false for Down on the last line, which would leave the rest of that line
      // unselected. Plain Down keeps its operation and the caret stays.
      if (move.select && operation == QTextCursor::Down && line + 1 == text_.Lines())
        operation = QTextCursor::End;
      if (move.select && operation == QTextCursor::Up && line == 0) operation = QTextCursor::Start;
      Move(operation, move.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      // Also where the caret stays, it comes into view.
      view_.EnsureCaretVisible();
      // Plain moves leave the X11 selection alone, so text selected earlier can still be pasted
      // with the middle button.
      if (move.select) SetClipboardSelection();
      return true;
    }
  }
  const bool down =
      event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
  const bool up = event->matches(QKeySequence::MoveToPreviousPage) ||
                  event->matches(QKeySequence::SelectPreviousPage);
  if (!down && !up) return false;
  const bool select = event->matches(QKeySequence::SelectNextPage) ||
                      event->matches(QKeySequence::SelectPreviousPage);
  // The page is counted from what is on the screen, so a caret that was scrolled out of sight has
  // to be brought back before anything is measured.
  view_.EnsureCaretVisible();
  const qsizetype line = text_.LineOf(cursor_);
  const qsizetype last = text_.Lines() - 1;
  // Shared with Up and Down in Move, so a mixed run of arrows and page keys aims for one column.
  if (wantedX_ < 0) wantedX_ = view_.ColumnX(line, cursor_ - text_.LineStart(line));
  // The caret keeps the height on the screen where the first of a run of page keys found it,
  // the top margin scrolled away or not.
  const qreal wantedY = wantedY_ < 0 ? view_.LineY(line) : wantedY_;
  // As many lines as are shown whole: the first line not shown whole comes to the top. Where
  // the rest of the text is shown whole, PageDown goes to the last line.
  const int page = view_.WholeLinesShown();
  qsizetype next;
  if (down && view_.FirstShownLine() + page > last) {
    next = last;
  } else {
    view_.ScrollLines(down ? page : -page);
    // Measured after scrolling, so the row belongs to the new position. With a line height of 20,
    // lines starting at 4 and a wanted height of 70, the row is 3.3: PageDown rounds it to 4 and
    // PageUp to 3.
    const qreal row = (wantedY - view_.LinesTop()) / view_.LineHeight();
    next = view_.FirstShownLine() + static_cast<qsizetype>(down ? std::ceil(row) : std::floor(row));
    // Makes the caret move at least one line in the key's direction, even where the view could not
    // scroll a full page. On the last line PageDown stays there, and on the first line so does
    // PageUp.
    next = down ? std::clamp<qsizetype>(next, std::min(line + 1, last), last)
                : std::clamp<qsizetype>(next, 0, std::max<qsizetype>(line - 1, 0));
  }
  MoveTo(text_.LineStart(next) + view_.ColumnAt(next, wantedX_), select, true);
  // Has to follow MoveTo, because Select clears it each time.
  wantedY_ = wantedY;
  if (select) SetClipboardSelection();
  return true;
}

// Commands are tried first, then moves, and what remains is taken as typed text. While a text is
// being taken aside even Copy is refused, and ignoring the event lets Qt offer it to the parent.
void TMemoControl::KeyPress(QKeyEvent* event) {
  if (view_.TakingAside()) {
    event->ignore();
    return;
  }
  if (HandleEditKey(event) || HandleMoveKey(event)) {
    event->accept();
    return;
  }
  const QString text = event->text();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Printable text, also with AltGr (Ctrl+Alt); Ctrl alone makes control characters.
  if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t') &&
      (modifiers & (Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier) {
    // Without a selection both ends are the caret and the text is simply inserted; with one, the
    // typed text replaces it in a single edit.
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), text,
               TMemoHistory::Record::Typing);
    event->accept();
    return;
  }
  event->ignore();
}

// The order matters: the text is changed first, then the new composition is stored and its
// attributes read, and the view is told last, when everything fits together.
void TMemoControl::InputMethod(QInputMethodEvent* event) {
  if (view_.TakingAside()) {
    event->ignore();
    return;
  }
  // Each commit is a step of its own in the undo history, as the stock box has it: Ctrl+Z takes
  // back one conversion, not the whole run of them and the typing before.
  const QString commit = event->commitString();
  // The event asks to replace text near the caret. Such an event must not take the short way
  // below, which would put the commit in place of the selection and lose the replacement range.
  const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
  // One edit both removes the selection and puts the commit in, so a single undo brings the
  // selected text back.
  if (HasSelection() && !commit.isEmpty() && !replaces) {
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), commit,
               TMemoHistory::Record::Yes);
  } else {
    // Starting a composition removes the selection too, as typing would. An event that brings no
    // commit, no composition and no replacement leaves it alone.
    if (HasSelection() && (!commit.isEmpty() || !event->preeditString().isEmpty() || replaces)) {
      view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(),
                 TMemoHistory::Record::Yes);
    }
    if (!commit.isEmpty() || event->replacementLength() > 0) {
      // The range counts from the caret as it stands after the selection was removed. With the
      // caret at 10, a start of -3 and a length of 3, the commit replaces 7 to 10.
      const qsizetype from = cursor_ + event->replacementStart();
      view_.Edit(from, from + event->replacementLength(), commit, TMemoHistory::Record::Yes);
    }
  }
  // Taken after the edits, since a commit may move the caret to another line; the Selection
  // attribute below counts from here.
  const qsizetype lineStart = text_.LineStart(text_.LineOf(cursor_));
  // Read before preedit_ is overwritten, because the end of a composition shows only as a change
  // from some text to none.
  const bool composed = !preedit_.isEmpty();
  preedit_ = event->preeditString();
  QList<QTextLayout::FormatRange> preeditFormats;
  // Holds unless a Cursor attribute says otherwise: the caret is shown at the end of the
  // composition.
  preeditCursor_ = ClampInt(preedit_.size());
  preeditCursorShown_ = true;
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    switch (attribute.type) {
      case QInputMethodEvent::TextFormat: {
        const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
        if (format.isValid()) preeditFormats.append({attribute.start, attribute.length, format});
        break;
      }
      case QInputMethodEvent::Cursor:
        preeditCursor_ = attribute.start;
        // In Qt a Cursor attribute of length 0 asks for the caret to be hidden.
        preeditCursorShown_ = attribute.length != 0;
        break;
      case QInputMethodEvent::Selection:
        // The length may be negative, which puts the caret before the anchor.
        Select(lineStart + attribute.start, lineStart + attribute.start + attribute.length);
        break;
      default:
        break;
    }
  }
  // The last argument is true just once per composition, at the event that empties it; a commit
  // made without any composition gives false.
  view_.PreeditChanged(preedit_, std::move(preeditFormats), composed && preedit_.isEmpty());
  event->accept();
}

void TMemoControl::MousePress(QMouseEvent* event) {
  if (view_.TakingAside()) return;
  // Done before any position is read, because the commit can change the text and with it what lies
  // under the pointer.
  if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Ends extending by words or lines, so that a drag after this press goes by characters unless
    // a triple click sets the line again.
    wordSelected_ = lineSelected_ = {0, 0};
    mightDrag_ = false;
    // A third click is a press that comes while the timer from MouseDoubleClick runs and lands
    // close to that click.
    if (tripleClick_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
      // The line with its line break.
      const qsizetype line = text_.LineOf(view_.PositionAt(point));
      // In "ab\ncd" the first line gives 0 to 3, its break included; the last line has no break
      // and ends with the text.
      const qsizetype end = line + 1 < text_.Lines() ? text_.LineStart(line + 1) : text_.Size();
      lineSelected_ = {text_.LineStart(line), end};
      Select(lineSelected_.first, lineSelected_.second);
    } else if (!(event->modifiers() & Qt::ShiftModifier) && OnSelection(point)) {
      // The selection may be dragged: it stays until the pointer moves or is released.
      mightDrag_ = true;
      dragPoint_ = point;
      // selecting_ is not set on this way out, so moves are left to the mightDrag_ branch of
      // MouseMove.
      tripleClick_.stop();
      event->accept();
      return;
    } else {
      // With Shift the anchor stays and the selection is extended to the click.
      MoveTo(view_.PositionAt(point), event->modifiers() & Qt::ShiftModifier);
    }
    tripleClick_.stop();
    selecting_ = true;
    dragPoint_ = point;
    event->accept();
    return;
  }
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // The X11 habit: the middle button pastes the selection where it is clicked.
    const qsizetype at = view_.PositionAt(point);
    // Drops the box's selection without touching the X11 one, which may hold this very text and is
    // read in the next line.
    MoveTo(at, false);
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection), at, false);
    event->accept();
    return;
  }
  event->ignore();
}

// Called for pointer moves and again by the autoscroll timer. A remembered line or word pair
// counts as set when its ends differ, and lines are tested before words.
void TMemoControl::DragTo(QPoint point) {
  const qsizetype position = view_.PositionAt(point);
  if (lineSelected_.first != lineSelected_.second) {
    // After a triple click, by whole lines, the first one kept.
    const auto [start, end] = lineSelected_;
    if (position >= start && position <= end) {
      Select(start, end);
    } else if (position < start) {
      // The anchor goes to the far end so that the first line stays selected. With "ab\ncd\nef"
      // and the middle line taken (3 to 6), a pointer at 1 selects from 6 back to 0, and one at 7
      // selects 3 to 8.
      Select(end, text_.LineStart(text_.LineOf(position)));
    } else {
      const qsizetype line = text_.LineOf(position);
      Select(start, line + 1 < text_.Lines() ? text_.LineStart(line + 1) : text_.Size());
    }
    return;
  }
  if (wordSelected_.first != wordSelected_.second) {
    // After a double click, by whole words, the first one kept: to the start or the end of
    // the word under the pointer, whichever is nearer.
    const auto [start, end] = wordSelected_;
    if (position >= start && position <= end) {
      Select(start, end);
      return;
    }
    const qsizetype line = text_.LineOf(position);
    const qsizetype lineStart = text_.LineStart(line);
    const auto [wordStart, wordEnd] = text_.WordAt(position);
    // Where there is no word under the pointer, the selection stays as it was until the pointer
    // reaches one.
    if (wordEnd == wordStart) return;
    const qreal x = view_.XAt(point);
    const qreal startX = view_.ColumnX(line, wordStart - lineStart);
    const qreal endX = view_.ColumnX(line, wordEnd - lineStart);
    // PositionAt can give a position in a word although the pointer is beside it, so the x is
    // checked against the word's own edges.
    if (x < startX || x > endX) return;
    // For a word from x 60 to 110, a pointer at 75 puts the caret at its start and one at 95 at
    // its end; the exact middle goes to the end. The anchor is the far end of the first word,
    // which therefore stays selected.
    Select(position < start ? end : start, x - startX < endX - x ? wordStart : wordEnd);
    return;
  }
  MoveTo(position, true);
}

void TMemoControl::MouseMove(QMouseEvent* event) {
  if (mightDrag_ && (event->buttons() & Qt::LeftButton)) {
    if ((event->position().toPoint() - dragPoint_).manhattanLength() >=
        QApplication::startDragDistance()) {
      // Cleared before the drag starts, since the drag runs an event loop of its own and later
      // moves must not start a second one.
      mightDrag_ = false;
      StartDrag();
    }
    return;
  }
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  // Kept in a member because the autoscroll timer needs the last place of the pointer when no more
  // moves arrive.
  dragPoint_ = event->position().toPoint();
  DragTo(dragPoint_);
  if (view_.Widget()->viewport()->rect().contains(dragPoint_)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    // A pointer resting outside the viewport sends no moves, so a timer of 50 ms keeps scrolling
    // and selecting until it comes back or the button is released.
    autoScroll_.start(50, view_.Widget());
  }
}

void TMemoControl::MouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (mightDrag_) {
    // A click on the selection, not a drag: the caret goes there.
    mightDrag_ = false;
    MoveTo(view_.PositionAt(event->position().toPoint()), false);
  }
  selecting_ = false;
  autoScroll_.stop();
  // The X11 selection is set once the selecting is over, not at every step of the drag.
  SetClipboardSelection();
}

void TMemoControl::MouseDoubleClick(QMouseEvent* event) {
  if (view_.TakingAside() || event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // DragTo tests the lines first, so a line left from an earlier triple click would hide the word
  // chosen here.
  lineSelected_ = {0, 0};
  SelectWordAt(view_.PositionAt(point));
  // Opens the time in which MousePress takes a nearby press as the third click.
  tripleClick_.start(QApplication::doubleClickInterval(), view_.Widget());
  tripleClickPoint_ = point;
  // The button is still down: a drag from here extends the selection by words.
  selecting_ = true;
  dragPoint_ = point;
  SetClipboardSelection();
}

// Tells MousePress whether a press may begin a drag. The position alone is not enough, since a
// point beside or below the text also maps to some position.
bool TMemoControl::OnSelection(QPoint point) const {
  if (!HasSelection()) return false;
  const qsizetype at = view_.PositionAt(point);
  if (at < std::min(cursor_, anchor_) || at > std::max(cursor_, anchor_)) return false;
  // On the text itself, not beside the line's end or below the last line.
  const qsizetype line = text_.LineOf(at);
  // The place after the line's last character marks how far right the text reaches and how high
  // the line is.
  const QRect end = view_.CharacterRect(text_.LineEnd(line));
  return point.x() <= end.left() && point.y() >= end.top() && point.y() <= end.bottom();
}

void TMemoControl::StartDrag() {
  auto* data = new QMimeData;
  data->setText(SelectedText());
  auto* drag = new QDrag(view_.Widget());
  // The drag takes ownership of the data, and Qt deletes the drag object itself.
  drag->setMimeData(data);
  // exec does not return until the drag is over and handles events meanwhile, so the box may be
  // gone by then; no member may be touched before the check below.
  const QPointer<QAbstractScrollArea> self(view_.Widget());
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (self == nullptr) return;
  // Moved out of the box: the text leaves it (a move within the box was done by the drop).
  if (action == Qt::MoveAction && drag->target() != self && drag->target() != self->viewport() &&
      HasSelection()) {
    // The ends are read after the drag, so this removes what is selected now. A copy leaves the
    // text in place.
    view_.Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(),
               TMemoHistory::Record::Yes);
  }
}

void TMemoControl::MoveSelectionTo(qsizetype at) {
  const qsizetype from = std::min(cursor_, anchor_);
  const qsizetype to = std::max(cursor_, anchor_);
  // Copied before the edit, which replaces the range it comes from.
  const QString moved = SelectedText();
  // One change, one step in the undo history: the text between the selection and the drop
  // trades places with it.
  if (at >= from && at <= to) {
    // Dropped onto itself the text stays, and only the selection collapses to its end.
    MoveTo(to, false);
    return;
  }
  if (at > to) {
    // In "abcdef" with "bc" (1 to 3) dropped at 5, the range 1 to 5 becomes "debc" and the text
    // "adebcf".
    view_.Edit(from, at, text_.Text().mid(to, at - to) + moved, TMemoHistory::Record::Yes);
  } else {
    // The other direction: in "abcdef" with "de" (3 to 5) dropped at 1, the range 1 to 5 becomes
    // "debc", and the caret then goes to 1 + 2 = 3.
    view_.Edit(at, to, moved + text_.Text().mid(at, from - at), TMemoHistory::Record::Yes);
  }
  // Once the text is in (a long one is taken aside): the caret after the text moved back, and
  // undone, the move leaves the caret where the text was dropped, as in the stock box.
  view_.WhenTextIsIn([this, at, back = at < from, size = moved.size()] {
    if (back) MoveTo(at + size, false);
    view_.UndoneCaretAt(at);
  });
}

// Moves the caret that marks the drop; -1 means none is shown. The old place is repainted as well
// as the new one, each a pixel wider on both sides, so that no trace of the mark stays behind.
void TMemoControl::SetDropAt(qsizetype position) {
  if (position == dropAt_) return;
  if (dropAt_ >= 0) view_.Update(view_.CharacterRect(dropAt_).adjusted(-1, 0, 1, 0));
  dropAt_ = position;
  if (dropAt_ >= 0) view_.Update(view_.CharacterRect(dropAt_).adjusted(-1, 0, 1, 0));
}

void TMemoControl::DragEnter(QDragEnterEvent* event) {
  if (view_.TakingAside() || !event->mimeData()->hasText()) return;
  SetDropAt(view_.PositionAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TMemoControl::DragMove(QDragMoveEvent* event) {
  if (view_.TakingAside() || !event->mimeData()->hasText()) return;
  // Where the text would go is shown by a caret of its own; the selection stays.
  SetDropAt(view_.PositionAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TMemoControl::DragLeave() {
  SetDropAt(-1);
}

void TMemoControl::Drop(QDropEvent* event) {
  // Comes before the checks, so the mark disappears even when the drop is refused.
  SetDropAt(-1);
  if (view_.TakingAside() || !event->mimeData()->hasText()) return;
  const qsizetype at = view_.PositionAt(event->position().toPoint());
  // A move within the box is done as one edit. A copy, or text from elsewhere, is inserted at the
  // drop and the old selection is just dropped.
  if (event->source() == view_.Widget() && event->dropAction() == Qt::MoveAction &&
      HasSelection()) {
    MoveSelectionTo(at);
  } else {
    MoveTo(at, false);
    InsertFromMimeData(event->mimeData(), at, false);
  }
  // The drag may have come from another widget or program; the keyboard now goes to the box that
  // received the text.
  view_.Widget()->setFocus();
  event->acceptProposedAction();
}

// Returns false for a timer that is not one of these two, so that the caller can deal with it.
bool TMemoControl::Timer(int id) {
  if (id == tripleClick_.timerId()) {
    // The timer would repeat, so it is stopped at its first tick, which ends the time for a third
    // click.
    tripleClick_.stop();
  } else if (id == autoScroll_.timerId()) {
    // Scrolling first brings new text under the unchanged point, and DragTo then extends the
    // selection to it; the other way round the selection would lag a step behind.
    view_.ScrollToward(dragPoint_);
    DragTo(dragPoint_);
  } else {
    return false;
  }
  return true;
}

}  // namespace zanvel::ui
