// The input box.
#include "ui/memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/memoaccessible.h"
#include "ui/quietwait.h"
#include "ui/readable.h"

namespace zanvel::ui {

namespace {

// Between the frame and the text, as the stock plain-text box leaves it.
constexpr qreal kMargin = 4;
constexpr int kCaretWidth = 1;
// When the box says that it is pasting a text taken aside.
constexpr int kNoticeAfterMs = 500;
// How far around a position word and character boundaries are looked for: a line of megabytes
// is never handed whole to the boundary finder.
constexpr qsizetype kBoundaryWindow = 1024;

int ClampInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, INT_MIN, INT_MAX));
}

// The font of a text taken aside, with no cache shared with the window's thread.
QFont DetachedFont(QFont font) {
  if (font.pixelSize() > 0) {
    font.setPixelSize(font.pixelSize());
  } else {
    font.setPointSizeF(font.pointSizeF());
  }
  return font;
}

// The change of the keys that move the caret: the key, the move, and whether it selects.
struct MoveKey {
  QKeySequence::StandardKey key;
  QTextCursor::MoveOperation operation;
  bool select;
};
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
constexpr QKeySequence::StandardKey kPageKeys[] = {
    QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage};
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

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent), layout_(std::make_unique<TMemoLayout>(text_, viewport())) {
  InstallMemoAccessible();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  layout_->SetBackground(palette().color(QPalette::Base));
  FontChanged();
}

TMemo::~TMemo() = default;

int TMemo::blockCount() const {
  return ClampInt(text_.Lines());
}

void TMemo::setPlainText(const QString& text) {
  if (takingAside_) return;
  const bool hadSelection = hasSelection();
  Apply(0, text_.Size(), text);
  cursor_ = anchor_ = 0;  // at the start, as in the stock box
  SetHistoryEmpty();
  Changed(hadSelection);
}

void TMemo::clear() {
  setPlainText(QString());
}

void TMemo::insertPlainText(const QString& text) {
  Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), text, Record::Yes);
}

void TMemo::replaceText(qsizetype from, qsizetype to, const QString& text) {
  Edit(from, to, text, Record::Yes);
}

QString TMemo::selectedText() const {
  const qsizetype from = std::min(cursor_, anchor_);
  return text_.Text().mid(from, std::max(cursor_, anchor_) - from);
}

void TMemo::selectAll() {
  if (takingAside_) return;
  Select(0, text_.Size());
  SetClipboardSelection();
}

void TMemo::copy() {
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void TMemo::cut() {
  if (!hasSelection()) return;
  copy();
  Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(), Record::Yes);
}

void TMemo::paste() {
  InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), cursor_, true);
}

void TMemo::InsertFromMimeData(const QMimeData* data, qsizetype at, bool replaceSelection) {
  if (takingAside_ || data == nullptr || !data->hasText()) return;
  // Another program's text travels through the X server first: that wait is the box's too.
  const bool foreign = !QGuiApplication::clipboard()->ownsClipboard();
  if (foreign) QApplication::setOverrideCursor(Qt::BusyCursor);
  const QString text = data->text();
  if (foreign) QApplication::restoreOverrideCursor();
  if (text.isEmpty()) return;
  if (replaceSelection && hasSelection()) {
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), text, Record::Yes);
  } else {
    Edit(at, at, text, Record::Yes);
  }
}

// ---- Changes and the undo history ----

void TMemo::Edit(qsizetype from, qsizetype to, const QString& text, Record record) {
  if (takingAside_) return;
  from = std::clamp<qsizetype>(from, 0, text_.Size());
  to = std::clamp<qsizetype>(to, from, text_.Size());
  if (from == to && text.isEmpty()) return;
  const bool hadSelection = hasSelection();
  TMemoHistory::Step step;
  step.at = from;
  step.removed = text_.Text().mid(from, to - from);
  step.cursorBefore = cursor_;
  step.anchorBefore = anchor_;
  step.typing = record == Record::Typing;
  step.insertedLength = Apply(from, to, text);
  cursor_ = anchor_ = from + step.insertedLength;
  if (record != Record::No) Remember(std::move(step));
  Changed(hadSelection);
}

qsizetype TMemo::Apply(qsizetype from, qsizetype to, const QString& text) {
  const QString removed = QAccessible::isActive() ? text_.Text().mid(from, to - from) : QString();
  const qsizetype kept = text_.Size() - (to - from);
  const qsizetype firstLine = text_.LineOf(from);
  if (text.size() >= kTakenAside) {
    // Line breaks, line starts and widths of the whole new text, away from the window's
    // thread; the window serves its other events meanwhile and shows that it is busy.
    QString before = text_.Text();
    TAdvances advances(DetachedFont(font()));
    TMemoText taken = TakeAside([&before, from, to, &text, &advances] {
      QString normalised = TMemoText::Normalised(text);
      if (from == 0 && to == before.size()) return TMemoText::Of(std::move(normalised), advances);
      QString whole;
      whole.reserve(before.size() - (to - from) + normalised.size());
      whole.append(QStringView(before).left(from));
      whole.append(normalised);
      whole.append(QStringView(before).mid(to));
      return TMemoText::Of(std::move(whole), advances);
    });
    before.clear();
    text_ = std::move(taken);
    layout_->Forget();
  } else {
    const QString normalised = TMemoText::Normalised(text);
    const qsizetype lastLine = text_.LineOf(to);
    const qsizetype column = from - text_.LineStart(firstLine);
    text_.Replace(from, to, normalised, layout_->Advances());
    layout_->Changed(firstLine, column, firstLine != lastLine || normalised.contains(u'\n'));
  }
  const qsizetype inserted = text_.Size() - kept;
  Announce(from, removed, inserted);
  emit contentsChange(from, to - from, inserted);
  return inserted;
}

void TMemo::Changed(bool hadSelection) {
  wantedX_ = -1;
  wantedY_ = -1;
  UpdateScrollBars();
  ensureCursorVisible();
  RestartBlink();
  viewport()->update();
  emit textChanged();
  emit cursorPositionChanged();
  if (hadSelection) {
    emit selectionChanged();
    emit copyAvailable(false);
  }
  AnnounceCursor(true, hadSelection);
  updateMicroFocus();
}

void TMemo::Remember(TMemoHistory::Step step) {
  const bool couldUndo = history_.CanUndo();
  const bool couldRedo = history_.CanRedo();
  history_.Remember(std::move(step));
  if (couldRedo) emit redoAvailable(false);
  if (!couldUndo) emit undoAvailable(true);
}

void TMemo::SetHistoryEmpty() {
  const bool couldUndo = history_.CanUndo();
  const bool couldRedo = history_.CanRedo();
  history_.Clear();
  if (couldUndo) emit undoAvailable(false);
  if (couldRedo) emit redoAvailable(false);
}

void TMemo::undo() {
  if (takingAside_ || !history_.CanUndo()) return;
  const bool couldRedo = history_.CanRedo();
  TMemoHistory::Step step = history_.TakeUndo();
  const bool hadSelection = hasSelection();
  step.inserted = text_.Text().mid(step.at, step.insertedLength);
  Apply(step.at, step.at + step.insertedLength, step.removed);
  cursor_ = std::min(step.cursorBefore, text_.Size());
  anchor_ = std::min(step.anchorBefore, text_.Size());
  history_.Undone(std::move(step));
  if (!history_.CanUndo()) emit undoAvailable(false);
  if (!couldRedo) emit redoAvailable(true);
  Changed(hadSelection || hasSelection());
}

void TMemo::redo() {
  if (takingAside_ || !history_.CanRedo()) return;
  const bool couldUndo = history_.CanUndo();
  TMemoHistory::Step step = history_.TakeRedo();
  const bool hadSelection = hasSelection();
  Apply(step.at, step.at + step.removed.size(), step.inserted);
  cursor_ = anchor_ = step.at + step.inserted.size();
  history_.Redone(std::move(step));
  if (!couldUndo) emit undoAvailable(true);
  if (!history_.CanRedo()) emit redoAvailable(false);
  Changed(hadSelection);
}

TMemoText TMemo::TakeAside(std::function<TMemoText()> work) {
  TMemoText result;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  QEventLoop loop;
  std::thread thread([&, hook = asideHook_] {
    try {
      if (hook) hook();
      TMemoText taken = work();
      const std::lock_guard lock(mutex);
      result = std::move(taken);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    doneChanged.notify_all();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  bool quick;
  {
    std::unique_lock lock(mutex);
    quick = doneChanged.wait_for(lock, kQuietWait, [&] { return done; });
  }
  if (!quick) {
    // Busy from here on: the pointer at once, the box's notice after half a second. Input
    // waits until the text is in; the window still repaints.
    takingAside_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, this, [this] {
      noticeShown_ = true;
      viewport()->update();
    });
    notice.start(kNoticeAfterMs - static_cast<int>(kQuietWait.count()));
    const QPointer<TMemo> self(this);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (self != nullptr) {
      takingAside_ = false;
      noticeShown_ = false;
    }
  }
  thread.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

// ---- The caret and the selection ----

void TMemo::setCursorPosition(qsizetype position, QTextCursor::MoveMode mode) {
  MoveTo(position, mode == QTextCursor::KeepAnchor);
}

void TMemo::MoveTo(qsizetype position, bool keepAnchor, bool keepColumn) {
  position = std::clamp<qsizetype>(position, 0, text_.Size());
  Select(keepAnchor ? anchor_ : position, position, keepColumn);
}

void TMemo::Select(qsizetype anchor, qsizetype position, bool keepColumn) {
  position = std::clamp<qsizetype>(position, 0, text_.Size());
  anchor = std::clamp<qsizetype>(anchor, 0, text_.Size());
  const qsizetype oldCursor = cursor_;
  const qsizetype oldAnchor = anchor_;
  const bool hadSelection = hasSelection();
  cursor_ = position;
  anchor_ = anchor;
  if (!keepColumn) wantedX_ = -1;
  wantedY_ = -1;
  if (cursor_ == oldCursor && anchor_ == oldAnchor) return;
  ensureCursorVisible();
  RestartBlink();
  viewport()->update();
  if (cursor_ != oldCursor) emit cursorPositionChanged();
  const bool selectionMoved = hadSelection || hasSelection();
  if (selectionMoved) {
    emit selectionChanged();
    if (hadSelection != hasSelection()) emit copyAvailable(hasSelection());
  }
  AnnounceCursor(cursor_ != oldCursor, selectionMoved);
  updateMicroFocus();  // the input method's window follows the caret
}

void TMemo::SelectWordAt(qsizetype position) {
  const qsizetype line = text_.LineOf(position);
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  if (lineStart == lineEnd) {
    MoveTo(position, false);
    return;
  }
  auto [start, end] = text_.WordAt(position);
  // A number is one word whole, with its decimal point and exponent (123.45e6).
  const qsizetype from = std::max(lineStart, position - kBoundaryWindow);
  const qsizetype to = std::min(lineEnd, position + kBoundaryWindow);
  const QString window = QStringView(text_.Text()).mid(from, to - from).toString();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  finder.setPosition(start - from);
  qsizetype itemStart = start - from;
  if (!finder.isAtBoundary() ||
      !finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
    itemStart = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
  }
  finder.setPosition(itemStart);
  qsizetype itemEnd = finder.toNextBoundary();
  if (itemEnd < 0) itemEnd = window.size();
  const QStringView item = QStringView(window).mid(itemStart, itemEnd - itemStart);
  if (std::any_of(item.begin(), item.end(), [](QChar ch) { return ch.isDigit(); }) &&
      from + itemStart <= start && from + itemEnd >= end) {
    start = from + itemStart;
    end = from + itemEnd;
  }
  Select(start, end);
  wordSelected_ = {start, end};
}

bool TMemo::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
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
          !keep && hasSelection() ? std::min(cursor_, anchor_) : text_.PreviousCharacter(cursor_);
      break;
    case QTextCursor::NextCharacter:
    case QTextCursor::Right:
      target = !keep && hasSelection() ? std::max(cursor_, anchor_) : text_.NextCharacter(cursor_);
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
      if (next < 0 || next >= text_.Lines()) return false;
      if (wantedX_ < 0) wantedX_ = ColumnX(line, cursor_ - text_.LineStart(line));
      target = text_.LineStart(next) + ColumnAt(next, wantedX_);
      keepColumn = true;
      break;
    }
    default:
      return false;
  }
  if (target == cursor_ && (keep || !hasSelection())) return false;
  MoveTo(target, keep, keepColumn);
  return true;
}

void TMemo::SetClipboardSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(selectedText(), QClipboard::Selection);
  }
}

void TMemo::DeleteSelectionOr(QTextCursor::MoveOperation operation) {
  if (hasSelection()) {
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(), Record::Yes);
    return;
  }
  qsizetype from = cursor_;
  qsizetype to = cursor_;
  switch (operation) {
    case QTextCursor::PreviousCharacter:
      // Backspace takes one character, a surrogate pair whole, so that an accent typed after
      // its letter can be taken back alone.
      from = cursor_ - 1;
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
      if (to == cursor_) to = std::min(cursor_ + 1, text_.Size());
      break;
    default:
      return;
  }
  if (from < 0 || from == to) return;
  Edit(from, to, QString(), Record::Typing);
}

// ---- Keys ----

bool TMemo::IsEditingKey(QKeyEvent* event) {
  for (const MoveKey& move : kMoveKeys) {
    if (event->matches(move.key)) return true;
  }
  for (const QKeySequence::StandardKey key : kPageKeys) {
    if (event->matches(key)) return true;
  }
  for (const QKeySequence::StandardKey key : kEditKeys) {
    if (event->matches(key)) return true;
  }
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
        return event->key() < Qt::Key_Escape;  // the printable keys
    }
  }
  return false;
}

bool TMemo::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The box's own keys are the box's, not the window's shortcuts'.
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEditingKey(key)) {
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool TMemo::HandleEditKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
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
    DeleteSelectionOr(QTextCursor::PreviousCharacter);
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    // Enter and Shift+Enter both begin a new line.
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QStringLiteral("\n"), Record::Yes);
  } else {
    return false;
  }
  return true;
}

bool TMemo::HandleMoveKey(QKeyEvent* event) {
  for (const MoveKey& move : kMoveKeys) {
    if (event->matches(move.key)) {
      QTextCursor::MoveOperation operation = move.operation;
      // Selecting down from the last line takes the rest of it, up from the first line the
      // start of it.
      const qsizetype line = text_.LineOf(cursor_);
      if (move.select && operation == QTextCursor::Down && line + 1 == text_.Lines())
        operation = QTextCursor::End;
      if (move.select && operation == QTextCursor::Up && line == 0) operation = QTextCursor::Start;
      moveCursor(operation, move.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      // Also where the caret stays, it comes into view.
      ensureCursorVisible();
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
  ensureCursorVisible();
  const qsizetype line = text_.LineOf(cursor_);
  const qsizetype last = text_.Lines() - 1;
  if (wantedX_ < 0) wantedX_ = ColumnX(line, cursor_ - text_.LineStart(line));
  // The caret keeps the height on the screen where the first of a run of page keys found it,
  // the top margin scrolled away or not.
  const qreal wantedY = wantedY_ < 0 ? LineY(line) : wantedY_;
  // As many lines as are shown whole: the first line not shown whole comes to the top. Where
  // the rest of the text is shown whole, PageDown goes to the last line.
  const int page = WholeLinesShown();
  QScrollBar* vertical = verticalScrollBar();
  qsizetype next;
  if (down && FirstShownLine() + page > last) {
    next = last;
  } else {
    vertical->setValue(vertical->value() + (down ? page : -page));
    const qreal row = (wantedY - LinesTop()) / layout_->LineHeight();
    next = FirstShownLine() + static_cast<qsizetype>(down ? std::ceil(row) : std::floor(row));
    next = down ? std::clamp<qsizetype>(next, std::min(line + 1, last), last)
                : std::clamp<qsizetype>(next, 0, std::max<qsizetype>(line - 1, 0));
  }
  MoveTo(text_.LineStart(next) + ColumnAt(next, wantedX_), select, true);
  wantedY_ = wantedY;
  if (select) SetClipboardSelection();
  return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (takingAside_) {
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
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), text, Record::Typing);
    event->accept();
    return;
  }
  event->ignore();
}

bool TMemo::focusNextPrevChild(bool next) {
  if (!tabChangesFocus_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- The input method ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (takingAside_) {
    event->ignore();
    return;
  }
  // Each commit is a step of its own in the undo history, as the stock box has it: Ctrl+Z takes
  // back one conversion, not the whole run of them and the typing before.
  const QString commit = event->commitString();
  const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
  if (hasSelection() && !commit.isEmpty() && !replaces) {
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), commit, Record::Yes);
  } else {
    if (hasSelection() && (!commit.isEmpty() || !event->preeditString().isEmpty() || replaces)) {
      Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(), Record::Yes);
    }
    if (!commit.isEmpty() || event->replacementLength() > 0) {
      const qsizetype from = cursor_ + event->replacementStart();
      Edit(from, from + event->replacementLength(), commit, Record::Yes);
    }
  }
  const qsizetype lineStart = text_.LineStart(text_.LineOf(cursor_));
  const bool composed = !preedit_.isEmpty();
  preedit_ = event->preeditString();
  QList<QTextLayout::FormatRange> preeditFormats;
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
        preeditCursorShown_ = attribute.length != 0;
        break;
      case QInputMethodEvent::Selection:
        Select(lineStart + attribute.start, lineStart + attribute.start + attribute.length);
        break;
      default:
        break;
    }
  }
  layout_->SetPreedit(preedit_, std::move(preeditFormats));
  // The preedit widens the line: the scroll range takes it in, so that its end can be shown.
  UpdateScrollBars();
  ensureCursorVisible();
  RestartBlink();
  viewport()->update();
  updateMicroFocus();
  if (composed && preedit_.isEmpty()) AnnounceCompositionEnded(this);
  event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Around the caret, at most kBoundaryWindow characters each side: an input method asks on
  // every key, and a line may hold megabytes.
  const qsizetype line = text_.LineOf(cursor_);
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  const qsizetype from = std::max(lineStart, cursor_ - kBoundaryWindow);
  const qsizetype to = std::min(lineEnd, cursor_ + kBoundaryWindow);
  const QPoint offset = viewport()->geometry().topLeft();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return QRectF(cursorRect().translated(offset));
    case Qt::ImAnchorRectangle:
      return QRectF(characterRect(anchor_).translated(offset)).adjusted(0, 0, 0, 0);
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return ClampInt(cursor_ - from);
    case Qt::ImAnchorPosition:
      return ClampInt(std::clamp(anchor_, from, to) - from);
    case Qt::ImSurroundingText:
      return QStringView(text_.Text()).mid(from, to - from).toString();
    case Qt::ImTextBeforeCursor:
      return QStringView(text_.Text()).mid(from, cursor_ - from).toString();
    case Qt::ImTextAfterCursor:
      return QStringView(text_.Text()).mid(cursor_, to - cursor_).toString();
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return ClampInt(cursor_);
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImReadOnly:
      return false;
    case Qt::ImInputItemClipRectangle:
      return QRectF(viewport()->geometry());
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---- The mouse and drops ----

qsizetype TMemo::positionAt(QPoint point) const {
  const qsizetype line = std::clamp<qsizetype>(
      FirstShownLine() +
          static_cast<qsizetype>(std::floor((point.y() - LinesTop()) / layout_->LineHeight())),
      0, text_.Lines() - 1);
  const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
  return text_.LineStart(line) + ColumnAt(line, x);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  if (takingAside_) return;
  if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    wordSelected_ = lineSelected_ = {0, 0};
    mightDrag_ = false;
    if (tripleClick_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
      // The line with its line break.
      const qsizetype line = text_.LineOf(positionAt(point));
      const qsizetype end = line + 1 < text_.Lines() ? text_.LineStart(line + 1) : text_.Size();
      lineSelected_ = {text_.LineStart(line), end};
      Select(lineSelected_.first, lineSelected_.second);
    } else if (!(event->modifiers() & Qt::ShiftModifier) && OnSelection(point)) {
      // The selection may be dragged: it stays until the pointer moves or is released.
      mightDrag_ = true;
      dragPoint_ = point;
      tripleClick_.stop();
      event->accept();
      return;
    } else {
      MoveTo(positionAt(point), event->modifiers() & Qt::ShiftModifier);
    }
    tripleClick_.stop();
    selecting_ = true;
    dragPoint_ = point;
    event->accept();
    return;
  }
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // The X11 habit: the middle button pastes the selection where it is clicked.
    const qsizetype at = positionAt(point);
    MoveTo(at, false);
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection), at, false);
    event->accept();
    return;
  }
  event->ignore();
}

void TMemo::DragTo(QPoint point) {
  const qsizetype position = positionAt(point);
  if (lineSelected_.first != lineSelected_.second) {
    // After a triple click, by whole lines, the first one kept.
    const auto [start, end] = lineSelected_;
    if (position >= start && position <= end) {
      Select(start, end);
    } else if (position < start) {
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
    if (wordEnd == wordStart) return;
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    const qreal startX = ColumnX(line, wordStart - lineStart);
    const qreal endX = ColumnX(line, wordEnd - lineStart);
    if (x < startX || x > endX) return;
    Select(position < start ? end : start, x - startX < endX - x ? wordStart : wordEnd);
    return;
  }
  MoveTo(position, true);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (mightDrag_ && (event->buttons() & Qt::LeftButton)) {
    if ((event->position().toPoint() - dragPoint_).manhattanLength() >=
        QApplication::startDragDistance()) {
      mightDrag_ = false;
      StartDrag();
    }
    return;
  }
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  dragPoint_ = event->position().toPoint();
  DragTo(dragPoint_);
  if (viewport()->rect().contains(dragPoint_)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(50, this);
  }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (mightDrag_) {
    // A click on the selection, not a drag: the caret goes there.
    mightDrag_ = false;
    MoveTo(positionAt(event->position().toPoint()), false);
  }
  selecting_ = false;
  autoScroll_.stop();
  SetClipboardSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (takingAside_ || event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  lineSelected_ = {0, 0};
  SelectWordAt(positionAt(point));
  tripleClick_.start(QApplication::doubleClickInterval(), this);
  tripleClickPoint_ = point;
  // The button is still down: a drag from here extends the selection by words.
  selecting_ = true;
  dragPoint_ = point;
  SetClipboardSelection();
}

bool TMemo::OnSelection(QPoint point) const {
  if (!hasSelection()) return false;
  const qsizetype at = positionAt(point);
  if (at < std::min(cursor_, anchor_) || at > std::max(cursor_, anchor_)) return false;
  // On the text itself, not beside the line's end or below the last line.
  const qsizetype line = text_.LineOf(at);
  const QRect end = characterRect(text_.LineEnd(line));
  return point.x() <= end.left() && point.y() >= end.top() && point.y() <= end.bottom();
}

void TMemo::StartDrag() {
  auto* data = new QMimeData;
  data->setText(selectedText());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const QPointer<TMemo> self(this);
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (self == nullptr) return;
  // Moved out of the box: the text leaves it (a move within the box was done by the drop).
  if (action == Qt::MoveAction && drag->target() != this && drag->target() != viewport() &&
      hasSelection()) {
    Edit(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString(), Record::Yes);
  }
}

void TMemo::MoveSelectionTo(qsizetype at) {
  const qsizetype from = std::min(cursor_, anchor_);
  const qsizetype to = std::max(cursor_, anchor_);
  const QString moved = selectedText();
  // One change, one step in the undo history: the text between the selection and the drop
  // trades places with it.
  if (at >= from && at <= to) {
    MoveTo(to, false);
    return;
  }
  if (at > to) {
    Edit(from, at, text_.Text().mid(to, at - to) + moved, Record::Yes);
  } else {
    Edit(at, to, moved + text_.Text().mid(at, from - at), Record::Yes);
    MoveTo(at + moved.size(), false);
  }
  // Undone, the move leaves the caret where the text was dropped, as in the stock box.
  if (TMemoHistory::Step* last = history_.Last()) last->cursorBefore = last->anchorBefore = at;
}

void TMemo::SetDropAt(qsizetype position) {
  if (position == dropAt_) return;
  if (dropAt_ >= 0) viewport()->update(characterRect(dropAt_).adjusted(-1, 0, 1, 0));
  dropAt_ = position;
  if (dropAt_ >= 0) viewport()->update(characterRect(dropAt_).adjusted(-1, 0, 1, 0));
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (takingAside_ || !event->mimeData()->hasText()) return;
  SetDropAt(positionAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (takingAside_ || !event->mimeData()->hasText()) return;
  // Where the text would go is shown by a caret of its own; the selection stays.
  SetDropAt(positionAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
  SetDropAt(-1);
  QAbstractScrollArea::dragLeaveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
  SetDropAt(-1);
  if (takingAside_ || !event->mimeData()->hasText()) return;
  const qsizetype at = positionAt(event->position().toPoint());
  if (event->source() == this && event->dropAction() == Qt::MoveAction && hasSelection()) {
    MoveSelectionTo(at);
  } else {
    MoveTo(at, false);
    InsertFromMimeData(event->mimeData(), at, false);
  }
  setFocus();
  event->acceptProposedAction();
}

// ---- Focus, blinking, timers ----

void TMemo::focusInEvent(QFocusEvent* event) {
  RestartBlink();
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  blink_.stop();
  caretShown_ = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TMemo::RestartBlink() {
  caretShown_ = hasFocus();
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
  viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

void TMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret is drawn again.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
  } else if (event->timerId() == tripleClick_.timerId()) {
    tripleClick_.stop();
  } else if (event->timerId() == autoScroll_.timerId()) {
    const QRect shown = viewport()->rect();
    if (dragPoint_.y() < shown.top())
      verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (dragPoint_.y() > shown.bottom())
      verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    if (dragPoint_.x() < shown.left())
      horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (dragPoint_.x() > shown.right())
      horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    DragTo(dragPoint_);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void TMemo::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) FontChanged();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    layout_->SetBackground(palette().color(QPalette::Base));
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TMemo::FontChanged() {
  layout_->SetFont(font());
  UpdateScrollBars();
  viewport()->update();
}

// ---- Layout of what is shown ----

qsizetype TMemo::FirstShownLine() const {
  return verticalScrollBar()->value();
}

int TMemo::ShownLines() const {
  return std::max(1, static_cast<int>((viewport()->height() - kMargin) / layout_->LineHeight()));
}

qreal TMemo::LinesTop() const {
  return FirstShownLine() == 0 ? kMargin : 0;
}

qreal TMemo::LineY(qsizetype line) const {
  return LinesTop() + static_cast<qreal>(line - FirstShownLine()) * layout_->LineHeight();
}

int TMemo::WholeLinesShown() const {
  return std::max(1, static_cast<int>((viewport()->height() - LinesTop()) / layout_->LineHeight()));
}

void TMemo::UpdateScrollBars() {
  const int shown = ShownLines();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, std::max(0, ClampInt(text_.Lines() - shown)));
  vertical->setPageStep(shown);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const QTextLayout* preedit = layout_->Preedit();
  qreal content = text_.MaxWidth() + layout_->PreeditWidth() + 2 * kMargin + kCaretWidth;
  if (preedit != nullptr) {
    // The caret's line as drawn, with the preedit and the input method's cursor in it.
    const qsizetype line = text_.LineOf(cursor_);
    const qsizetype column = cursor_ - text_.LineStart(line);
    const qreal preeditEnd =
        std::max(layout_->PreeditWidth(), preedit->lineAt(0).cursorToX(ClampInt(preedit_.size())));
    const qreal end = std::max(ColumnX(line, column) + preeditEnd,
                               ColumnX(line, text_.LineEnd(line) - text_.LineStart(line)));
    content = std::max(content, end + 2 * kMargin + kCaretWidth);
  }
  horizontal->setRange(
      0, std::max(0, ClampInt(static_cast<qsizetype>(std::ceil(content))) - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(20);
  layout_->TakeWidthChanged();
}

qreal TMemo::ColumnX(qsizetype line, qsizetype column) const {
  qreal x = layout_->ColumnX(line, column);
  // Past the caret the input method's preedit text takes room.
  if (layout_->HasPreedit() && text_.LineOf(cursor_) == line &&
      column > cursor_ - text_.LineStart(line)) {
    x += layout_->PreeditWidth();
  }
  return x;
}

qsizetype TMemo::ColumnAt(qsizetype line, qreal x) const {
  return layout_->ColumnAt(line, x);
}

void TMemo::recolour() {
  layout_->Recolour();
  viewport()->update();
}

QList<QTextLayout::FormatRange> TMemo::drawnFormats(qsizetype line) const {
  return layout_->DrawnFormats(line);
}

void TMemo::recolour(qsizetype from, qsizetype to) {
  from = std::clamp<qsizetype>(from, 0, text_.Size());
  to = std::clamp<qsizetype>(to, from, text_.Size());
  layout_->Recolour(from, to);
  viewport()->update();
}

void TMemo::setColouring(Colouring colouring) {
  layout_->SetBackground(palette().color(QPalette::Base));
  layout_->SetColouring(std::move(colouring));
  viewport()->update();
}

QRect TMemo::characterRect(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.Size());
  const qsizetype line = text_.LineOf(position);
  const qsizetype column = position - text_.LineStart(line);
  const qreal x = kMargin - horizontalScrollBar()->value() + ColumnX(line, column);
  const qreal end = position < text_.LineEnd(line)
                        ? kMargin - horizontalScrollBar()->value() + ColumnX(line, column + 1)
                        : x + kCaretWidth;
  const qreal y = LineY(line);
  return QRectF(QPointF(x, y), QPointF(std::max(end, x + kCaretWidth), y + layout_->LineHeight()))
      .toAlignedRect();
}

QRect TMemo::cursorRect() const {
  const qsizetype line = text_.LineOf(cursor_);
  qreal x =
      kMargin - horizontalScrollBar()->value() + ColumnX(line, cursor_ - text_.LineStart(line));
  if (const QTextLayout* preedit = layout_->Preedit()) {
    x += preedit->lineAt(0).cursorToX(preeditCursor_);
  }
  const qreal y = LineY(line);
  return QRect(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), kCaretWidth,
               static_cast<int>(std::ceil(layout_->LineHeight())));
}

void TMemo::ensureCursorVisible() {
  const qsizetype line = text_.LineOf(cursor_);
  QScrollBar* vertical = verticalScrollBar();
  if (layout_->WidthChanged() || line > vertical->maximum()) UpdateScrollBars();
  if (line < vertical->value()) {
    vertical->setValue(ClampInt(line));
  } else if (line >= vertical->value() + WholeLinesShown()) {
    // The caret's line comes to the bottom; once the first line is scrolled away, so is the top
    // margin, and one line more is shown whole.
    vertical->setValue(ClampInt(line - ShownLines() + 1));
    if (line >= vertical->value() + WholeLinesShown()) {
      vertical->setValue(ClampInt(line - WholeLinesShown() + 1));
    }
  }
  qreal x = kMargin + ColumnX(line, cursor_ - text_.LineStart(line));
  if (const QTextLayout* preedit = layout_->Preedit()) {
    x += preedit->lineAt(0).cursorToX(preeditCursor_);
  }
  if (layout_->WidthChanged()) UpdateScrollBars();
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  if (x < horizontal->value() || x + kCaretWidth > horizontal->value() + width) {
    // Out of view sideways: the caret comes to the middle, as in the stock box.
    horizontal->setValue(static_cast<int>(x) - width / 2);
  }
}

// ---- Drawing ----

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TMemo::scrollContentsBy(int, int) {
  viewport()->update();
  updateMicroFocus();  // the caret moved on the screen
}

void TMemo::DrawLine(QPainter& painter, qsizetype line, qreal y, const QRect& clip) const {
  TMemoLayout::Line& layout = layout_->LineAt(line);
  const qreal height = layout_->LineHeight();
  const qreal ascent = layout_->Ascent();
  const qreal x0 = kMargin - horizontalScrollBar()->value();
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  const QTextLayout* preedit = layout_->Preedit();
  const bool preeditHere = preedit != nullptr && text_.LineOf(cursor_) == line;
  const qsizetype caretColumn = cursor_ - lineStart;
  const qreal shift = preeditHere ? layout_->PreeditWidth() : 0;
  const qsizetype selectionFrom = std::min(cursor_, anchor_) - lineStart;
  const qsizetype selectionTo = std::max(cursor_, anchor_) - lineStart;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));

  const qreal left = clip.left() - x0;
  const qreal right = clip.right() + 1 - x0;
  for (std::size_t index = TMemoLayout::PieceAtX(layout, left - shift);
       index < layout.pieces.size(); ++index) {
    TMemoLayout::Piece& piece = layout.pieces[index];
    const bool afterCaret = preeditHere && piece.start >= caretColumn;
    const qreal px = piece.x + (afterCaret ? shift : 0);
    if (px > right) break;
    const qreal end = index + 1 < layout.pieces.size() ? layout.pieces[index + 1].x : layout.width;
    if (end + shift < left) continue;
    if (piece.tab) {
      if (piece.start >= selectionFrom && piece.start < selectionTo) {
        painter.fillRect(QRectF(x0 + px, y, end - piece.x, height), selected.background());
      }
      continue;
    }
    QTextLayout& shaped = layout_->Shaped(line, piece);
    const qreal baseline = ascent - shaped.lineAt(0).ascent();
    QList<QTextLayout::FormatRange> selections;
    const qsizetype from = std::max(selectionFrom, piece.start);
    const qsizetype to = std::min(selectionTo, piece.end);
    if (from < to) selections.append({ClampInt(from - piece.start), ClampInt(to - from), selected});
    if (preeditHere && piece.start < caretColumn && caretColumn < piece.end) {
      // The preedit text splits this piece: the part after the caret moves right.
      const qreal split = shaped.lineAt(0).cursorToX(ClampInt(caretColumn - piece.start));
      painter.save();
      painter.setClipRect(QRectF(x0 + px, y, split, height), Qt::IntersectClip);
      shaped.draw(&painter, QPointF(x0 + px, y + baseline), selections);
      painter.restore();
      painter.save();
      painter.setClipRect(QRectF(x0 + px + split + shift, y, end - piece.x, height),
                          Qt::IntersectClip);
      shaped.draw(&painter, QPointF(x0 + px + shift, y + baseline), selections);
      painter.restore();
      continue;
    }
    shaped.draw(&painter, QPointF(x0 + px, y + baseline), selections);
  }
  // A selected line break shows as a space's width of selection.
  if (selectionFrom <= lineEnd - lineStart && selectionTo > lineEnd - lineStart &&
      line + 1 < text_.Lines()) {
    painter.fillRect(
        QRectF(x0 + layout.width + shift, y, painter.fontMetrics().horizontalAdvance(u' '), height),
        selected.background());
  }
  if (preeditHere) {
    const qreal at = x0 + ColumnX(line, caretColumn);
    preedit->draw(&painter, QPointF(at, y + ascent - preedit->lineAt(0).ascent()));
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  layout_->StartPaint();
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(
      palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Text));
  const QRect clip = event->rect();
  const qsizetype first = FirstShownLine();
  const qsizetype from =
      first + std::max<qsizetype>(
                  0, static_cast<qsizetype>((clip.top() - LinesTop()) / layout_->LineHeight()));
  for (qsizetype line = from; line < text_.Lines(); ++line) {
    const qreal y = LineY(line);
    if (y > clip.bottom()) break;
    if (y + layout_->LineHeight() < clip.top()) continue;
    DrawLine(painter, line, y, clip);
  }
  if (caretShown_ && hasFocus() && !takingAside_ && (preedit_.isEmpty() || preeditCursorShown_)) {
    painter.fillRect(cursorRect(), palette().color(QPalette::Text));
  }
  if (dropAt_ >= 0) {
    const QRect at = characterRect(dropAt_);
    painter.fillRect(QRect(at.left(), at.top(), kCaretWidth, at.height()),
                     palette().color(QPalette::Text));
  }
  if (noticeShown_) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("貼り付け中…"));
  }
  layout_->Trim(first, first + ShownLines());
  if (layout_->WidthChanged()) {
    QTimer::singleShot(0, this, [this] {
      if (layout_->WidthChanged()) UpdateScrollBars();
    });
  }
}

// ---- Assistive technology ----

void TMemo::Announce(qsizetype from, const QString& removed, qsizetype insertedLength) {
  if (!QAccessible::isActive()) return;
  const QString inserted = text_.Text().mid(from, insertedLength);
  if (!removed.isEmpty() && insertedLength > 0) {
    QAccessibleTextUpdateEvent update(this, ClampInt(from), removed, inserted);
    QAccessible::updateAccessibility(&update);
  } else if (!removed.isEmpty()) {
    QAccessibleTextRemoveEvent remove(this, ClampInt(from), removed);
    QAccessible::updateAccessibility(&remove);
  } else if (insertedLength > 0) {
    QAccessibleTextInsertEvent insert(this, ClampInt(from), inserted);
    QAccessible::updateAccessibility(&insert);
  }
}

// As the stock box tells it: the caret's move first, then the selection's change, so that a
// screen reader that hears a selection end by a caret move also says where the caret landed.
void TMemo::AnnounceCursor(bool caretMoved, bool selectionChanged) {
  if (!QAccessible::isActive()) return;
  if (caretMoved) {
    QAccessibleTextCursorEvent moved(this, ClampInt(cursor_));
    QAccessible::updateAccessibility(&moved);
  }
  if (selectionChanged) {
    QAccessibleTextSelectionEvent selection(this, ClampInt(std::min(cursor_, anchor_)),
                                            ClampInt(std::max(cursor_, anchor_)));
    selection.setCursorPosition(ClampInt(cursor_));
    QAccessible::updateAccessibility(&selection);
  }
}

}  // namespace zanvel::ui
