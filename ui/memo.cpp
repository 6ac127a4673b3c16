// The input box.
#include "ui/memo.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <chrono>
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
// In pixels. The scroll range also adds this width, so that a caret after the last character of
// the longest line can still be scrolled into view.
constexpr int kCaretWidth = 1;
// When the box says that it is pasting a text taken aside.
constexpr int kNoticeAfterMs = 500;

// The font of a text taken aside, with no cache shared with the window's thread.
QFont DetachedFont(QFont font) {
  // A QFont keeps its size in pixels or in points, and pixelSize() is -1 for one set in points.
  // The size is written back in the unit the font already has, so a 12-pixel font stays at 12
  // pixels.
  if (font.pixelSize() > 0) {
    font.setPixelSize(font.pixelSize());
  } else {
    font.setPointSizeF(font.pointSizeF());
  }
  return font;
}

}  // namespace

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent),
      layout_(std::make_unique<TMemoLayout>(text_, viewport())),
      control_(std::make_unique<TMemoControl>(static_cast<TMemoControl::View&>(*this), text_)) {
  InstallMemoAccessible();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  layout_->SetBackground(palette().color(QPalette::Base));
  // Called by hand, because the starting font would otherwise reach the layout only at a later
  // FontChange event, and the scroll ranges below it need the line height.
  FontChanged();
  notice_.setSingleShot(true);
  connect(&notice_, &QTimer::timeout, this, [this] {
    noticeShown_ = true;
    viewport()->update();
  });
  // Served by whichever loop runs then; dropped with the box when it is destroyed first.
  connect(this, &TMemo::asideEnded, this, &TMemo::FinishAside, Qt::QueuedConnection);
}

TMemo::~TMemo() {
  // A text still being taken: its thread uses the box's members until it ends; what waited
  // for the text is dropped.
  if (asideThread_.joinable()) asideThread_.join();
  // The override cursor is a stack shared by the whole application. TakeAside pushed one entry,
  // and FinishAside, which would pop it, no longer runs for this box.
  if (takingAside_) QApplication::restoreOverrideCursor();
}

int TMemo::blockCount() const {
  return ClampInt(text_.Lines());
}

// Replaces everything, puts the caret at the start and empties the history, so this change cannot
// be undone. A call made while another text is being taken aside is dropped; whenTextIsIn is the
// way to wait for one.
void TMemo::setPlainText(const QString& text) {
  if (takingAside_) return;
  // Read before the text changes: placing the caret later collapses the selection, and Changed has
  // to know whether there was one to report as gone.
  const bool hadSelection = hasSelection();
  Apply(0, text_.Size(), text, [this, hadSelection](qsizetype) {
    control_->Place(0, 0);  // at the start, as in the stock box
    SetHistoryEmpty();
    Changed(hadSelection);
  });
}

void TMemo::clear() {
  setPlainText(QString());
}

void TMemo::insertPlainText(const QString& text) {
  Edit(control_->SelectionStart(), control_->SelectionEnd(), text, TMemoHistory::Record::Yes);
}

void TMemo::replaceText(qsizetype from, qsizetype to, const QString& text) {
  Edit(from, to, text, TMemoHistory::Record::Yes);
}

QString TMemo::selectedText() const {
  return control_->SelectedText();
}
void TMemo::selectAll() {
  control_->SelectAll();
}
void TMemo::copy() {
  control_->Copy();
}
void TMemo::cut() {
  control_->Cut();
}
void TMemo::paste() {
  control_->Paste();
}
// ---- Changes and the undo history ----

void TMemo::Edit(qsizetype from, qsizetype to, const QString& text, TMemoHistory::Record record) {
  // An edit made while a text is being taken aside is dropped, not queued: its positions belong to
  // a text that is about to be replaced.
  if (takingAside_) return;
  // Any range is accepted and brought into the text. With 10 characters, from 12 and to 3 both
  // become 10, an insertion at the end. An empty range with an empty text leaves no history step
  // and sends no signal.
  from = std::clamp<qsizetype>(from, 0, text_.Size());
  to = std::clamp<qsizetype>(to, from, text_.Size());
  if (from == to && text.isEmpty()) return;
  const bool hadSelection = hasSelection();
  // What undo needs is gathered while the old text and caret are still there. The inserted length
  // is filled in later, because normalising may make the text that goes in differ in length from
  // the one passed.
  TMemoHistory::Step step;
  step.at = from;
  step.removed = text_.Text().mid(from, to - from);
  step.cursorBefore = control_->Cursor();
  step.anchorBefore = control_->Anchor();
  step.typing = record == TMemoHistory::Record::Typing;
  Apply(from, to, text,
        [this, from, record, hadSelection, step = std::move(step)](qsizetype inserted) mutable {
          step.insertedLength = inserted;
          control_->Place(from + inserted, from + inserted);
          // The history gets the step only after the text is in, so a long text still being taken
          // aside never appears as something to undo.
          if (record != TMemoHistory::Record::No) Remember(std::move(step));
          Changed(hadSelection);
        });
}

// The one way by which edits, undo and redo change the text. The range must already lie within it.
// A short text is in, and `then` has run, when this returns; a long one may arrive later through
// the event loop, so whatever depends on the new text belongs in `then`, not after the call.
void TMemo::Apply(qsizetype from, qsizetype to, const QString& text,
                  std::function<void(qsizetype inserted)> then) {
  // The removed text is copied only when assistive technology listens, since the range may be very
  // long.
  QString removed = QAccessible::isActive() ? text_.Text().mid(from, to - from) : QString();
  // The length outside the replaced range, from which the inserted length follows later. Replacing
  // 10 to 30 in 100 characters keeps 80; if the new text has 105, then 25 went in, whatever
  // normalising did to them.
  const qsizetype kept = text_.Size() - (to - from);
  // Runs once the new text is in place. Handlers of contentsChange see that text while the caret
  // still has its old position, since `then` places it afterwards.
  auto told = [this, from, to, kept, removed = std::move(removed), then = std::move(then)] {
    const qsizetype inserted = text_.Size() - kept;
    Announce(from, removed, inserted);
    emit contentsChange(from, to - from, inserted);
    then(inserted);
  };
  if (text.size() >= kTakenAside) {
    // Line breaks, line starts and widths of the whole new text, away from the window's
    // thread; the window serves its events meanwhile and shows that it is busy. What the
    // thread reads is its own: the texts shared (nothing changes them until the text is in)
    // and a font with no cache shared with the window's thread, freed after the thread ends.
    auto advances = std::make_shared<TAdvances>(DetachedFont(font()));
    TakeAside(
        [before = text_.Text(), from, to, text, advances] {
          // Only the incoming text is normalised; the parts kept around it come from the box's
          // text and went through this when they were inserted.
          QString normalised = TMemoText::Normalised(text);
          if (from == 0 && to == before.size()) {
            return TMemoText::Of(std::move(normalised), *advances);
          }
          QString whole;
          whole.reserve(before.size() - (to - from) + normalised.size());
          whole.append(QStringView(before).left(from));
          whole.append(normalised);
          whole.append(QStringView(before).mid(to));
          return TMemoText::Of(std::move(whole), *advances);
        },
        [this, told = std::move(told)](TMemoText taken) {
          // The whole text is exchanged, so no laid-out line can be kept. The layout forgets them
          // before anyone is told, because a listener may ask for positions at once.
          text_ = std::move(taken);
          layout_->Forget();
          told();
        });
    return;
  }
  {
    // The lines and the column are looked up before Replace, as they describe the range in the old
    // text; afterwards `to` may lie in another line or past the end.
    const qsizetype firstLine = text_.LineOf(from);
    const QString normalised = TMemoText::Normalised(text);
    const qsizetype lastLine = text_.LineOf(to);
    const qsizetype column = from - text_.LineStart(firstLine);
    text_.Replace(from, to, normalised, layout_->Advances());
    // The last argument says whether line breaks came or went. Typing "a" within a line gives
    // false; replacing a range that spans two lines, or inserting a line break, gives true, as the
    // lines below then move.
    layout_->Changed(firstLine, column, firstLine != lastLine || normalised.contains(u'\n'));
  }
  told();
}

// The common end of each change, called with the caret placed and the history up to date. The
// scroll ranges come first, since a scroll bar clamps its value to its range and could not follow
// the caret to a line just added. The signals come after that, so their handlers find the box
// settled.
void TMemo::Changed(bool hadSelection) {
  control_->ForgetColumn();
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

// The signals report changes of state only: undoAvailable for the first step in an empty history,
// redoAvailable(false) when the new step makes earlier undone ones unreachable.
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
  // A step keeps only the length of what it inserted. The characters are copied out here, just
  // before they leave the text, because redo needs them to put them back.
  step.inserted = text_.Text().mid(step.at, step.insertedLength);
  // The range and the text are copied out first, because the call below moves the step into its
  // handler.
  const qsizetype at = step.at;
  const qsizetype end = step.at + step.insertedLength;
  const QString removed = step.removed;
  Apply(at, end, removed,
        [this, couldRedo, hadSelection, step = std::move(step)](qsizetype) mutable {
          // Restores the caret and the anchor, and with them a selection the edit had replaced.
          control_->Place(std::min(step.cursorBefore, text_.Size()),
                          std::min(step.anchorBefore, text_.Size()));
          history_.Undone(std::move(step));
          if (!history_.CanUndo()) emit undoAvailable(false);
          if (!couldRedo) emit redoAvailable(true);
          Changed(hadSelection || hasSelection());
        });
}

// The reverse of undo: the removed text is back in place, so its length gives the range to
// replace. If "abc" at 5 became "xy", undo replaces 5 to 7 by "abc", and redo replaces 5 to 8 by
// "xy" and leaves the caret at 7.
void TMemo::redo() {
  if (takingAside_ || !history_.CanRedo()) return;
  const bool couldUndo = history_.CanUndo();
  TMemoHistory::Step step = history_.TakeRedo();
  const bool hadSelection = hasSelection();
  const qsizetype at = step.at;
  const qsizetype end = step.at + step.removed.size();
  const QString inserted = step.inserted;
  Apply(at, end, inserted,
        [this, couldUndo, hadSelection, step = std::move(step)](qsizetype) mutable {
          control_->Place(step.at + step.inserted.size(), step.at + step.inserted.size());
          history_.Redone(std::move(step));
          if (!couldUndo) emit undoAvailable(true);
          if (!history_.CanRedo()) emit redoAvailable(false);
          Changed(hadSelection);
        });
}

// Runs `work` on a thread of its own and hands its text to `done` on the window's thread. One text
// at a time: assigning to a std::thread that is still joinable ends the program, so the methods
// that change the text return early while takingAside_ is set. The members are filled before the
// thread starts and need no lock there.
void TMemo::TakeAside(std::function<TMemoText()> work, std::function<void(TMemoText)> done) {
  asideWork_ = std::move(work);
  asideDone_ = std::move(done);
  asideFinished_ = false;
  asideThread_ = std::thread([this, hook = asideHook_] {
    TMemoText taken;
    std::exception_ptr failure;
    try {
      if (hook) hook();
      taken = asideWork_();
    } catch (...) {
      // An exception that left the thread's function would end the program. It is carried over and
      // thrown again on the window's thread by FinishAside.
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(asideMutex_);
      asideText_ = std::move(taken);
      asideFailure_ = failure;
      asideFinished_ = true;
    }
    asideChanged_.notify_all();
    // Sent for a quick text as well; FinishAside recognises a call that comes too late.
    emit asideEnded(QPrivateSignal());
  });
  bool quick;
  {
    std::unique_lock lock(asideMutex_);
    quick = asideChanged_.wait_for(lock, kQuietWait, [this] { return asideFinished_; });
  }
  // Finished within the quiet wait: the text goes in before TakeAside returns, no event is served
  // in between, and neither the busy pointer nor the notice appears.
  if (quick) {
    FinishAside();
    return;
  }
  // Busy from here on: the pointer at once, the box's notice after half a second. The box
  // takes no input until the text is in; the window still repaints and serves its events.
  takingAside_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The quiet wait has already passed, so it is taken off: the notice comes half a second after
  // the start, not after this point.
  notice_.start(kNoticeAfterMs - static_cast<int>(kQuietWait.count()));
}

void TMemo::FinishAside() {
  // Once a text: the queued call of one finished at once already finds none.
  if (!asideThread_.joinable()) return;
  {
    const std::lock_guard lock(asideMutex_);
    // The queued call of an earlier, quick text can arrive while the next one is still being
    // worked on. Joining then would block the window until that thread ended.
    if (!asideFinished_) return;
  }
  asideThread_.join();
  asideWork_ = nullptr;
  // False for a quick text, for which no pointer was pushed and no notice started; restoring the
  // cursor then would pop somebody else's.
  if (std::exchange(takingAside_, false)) {
    QApplication::restoreOverrideCursor();
    notice_.stop();
    noticeShown_ = false;
  }
  // The members are emptied before the handler runs. Its signals reach code that may edit the box
  // and start another text, which fills the same members again; the local copy also keeps the
  // running handler alive.
  TMemoText taken = std::exchange(asideText_, TMemoText());
  const std::exception_ptr failure = std::exchange(asideFailure_, nullptr);
  const std::function<void(TMemoText)> done = std::exchange(asideDone_, nullptr);
  if (failure) {
    // The text did not come in (out of memory, say): nothing waits for it any more.
    whenIn_.clear();
    std::rethrow_exception(failure);
  }
  done(std::move(taken));
  // What waited for the text, in the order it came; one of them may take a text aside again.
  std::vector<std::function<void()>> waiting = std::exchange(whenIn_, {});
  // If one of them starts another long text, the rest go back in front of anything queued since.
  // With A, B and C waiting, where A starts a text and queues D, the new order is B, C, D.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (takingAside_) {
      whenIn_.insert(whenIn_.begin(), std::make_move_iterator(waiting.begin() + i),
                     std::make_move_iterator(waiting.end()));
      return;
    }
    waiting[i]();
  }
}

// Runs `then` at once when no text is being taken aside, otherwise when the text is in. If taking
// the text fails, what waited is dropped without being run.
void TMemo::whenTextIsIn(std::function<void()> then) {
  if (takingAside_) {
    whenIn_.push_back(std::move(then));
  } else {
    then();
  }
}

// ---- The caret and the selection ----

void TMemo::setCursorPosition(qsizetype position, QTextCursor::MoveMode mode) {
  control_->MoveTo(position, mode == QTextCursor::KeepAnchor);
}

bool TMemo::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
  return control_->Move(operation, mode);
}

// ---- Keys ----

bool TMemo::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The box's own keys are the box's, not the window's shortcuts'.
    auto* key = static_cast<QKeyEvent*>(event);
    if (TMemoControl::IsEditingKey(key)) {
      // Accepting the override makes the toolkit deliver the key as an ordinary key press instead
      // of triggering a shortcut.
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  control_->KeyPress(event);
}
bool TMemo::focusNextPrevChild(bool next) {
  // Refusing the focus change leaves Tab to keyPressEvent, so that it reaches the box as a key.
  if (!tabChangesFocus_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- The input method ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  control_->InputMethod(event);
}
QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Around the caret, at most kBoundaryWindow characters each side: an input method asks on
  // every key, and a line may hold megabytes.
  const qsizetype line = text_.LineOf(control_->Cursor());
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  // Positions reported to the input method count from here, so they index into the surrounding
  // text given below. If the window were 1000 characters and the caret stood at 5000 of a long
  // line, the text would run from 4000 to 6000 and the caret be reported at 1000.
  const qsizetype from = std::max(lineStart, control_->Cursor() - TMemoText::kBoundaryWindow);
  const qsizetype to = std::min(lineEnd, control_->Cursor() + TMemoText::kBoundaryWindow);
  // The rectangles are computed in the viewport's coordinates, while the input method expects
  // those of the box itself.
  const QPoint offset = viewport()->geometry().topLeft();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return QRectF(cursorRect().translated(offset));
    case Qt::ImAnchorRectangle:
      return QRectF(characterRect(control_->Anchor()).translated(offset)).adjusted(0, 0, 0, 0);
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return ClampInt(control_->Cursor() - from);
    case Qt::ImAnchorPosition:
      // The anchor may lie on another line or beyond the window; it is moved to the nearest end so
      // that it stays a valid index into the surrounding text.
      return ClampInt(std::clamp(control_->Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
      return QStringView(text_.Text()).mid(from, to - from).toString();
    case Qt::ImTextBeforeCursor:
      return QStringView(text_.Text()).mid(from, control_->Cursor() - from).toString();
    case Qt::ImTextAfterCursor:
      return QStringView(text_.Text()).mid(control_->Cursor(), to - control_->Cursor()).toString();
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return ClampInt(control_->Cursor());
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
  control_->MousePress(event);
}
void TMemo::mouseMoveEvent(QMouseEvent* event) {
  control_->MouseMove(event);
}
void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  control_->MouseRelease(event);
}
void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  control_->MouseDoubleClick(event);
}
void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  control_->DragEnter(event);
}
void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  control_->DragMove(event);
}
void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
  control_->DragLeave();
  QAbstractScrollArea::dragLeaveEvent(event);
}
void TMemo::dropEvent(QDropEvent* event) {
  control_->Drop(event);
}
// ---- What the control asks of the view ----

qreal TMemo::XAt(QPoint point) const {
  // From the viewport's x to the line's own: 0 is where the first column starts, whatever the
  // sideways scroll.
  return point.x() - kMargin + horizontalScrollBar()->value();
}

void TMemo::ScrollLines(int lines) {
  verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
}

// One step for each direction in which the point lies outside, so a corner scrolls both ways: a
// line vertically, and the single step set in UpdateScrollBars sideways. A point inside does
// nothing.
void TMemo::ScrollToward(QPoint point) {
  const QRect shown = viewport()->rect();
  if (point.y() < shown.top()) verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
  if (point.y() > shown.bottom()) {
    verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
  }
  if (point.x() < shown.left()) {
    horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
  }
  if (point.x() > shown.right()) {
    horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
  }
}

void TMemo::UndoneCaretAt(qsizetype position) {
  // Changes where undoing the latest step will put the caret, with no selection. Does nothing when
  // there is no step.
  if (TMemoHistory::Step* last = history_.Last()) {
    last->cursorBefore = last->anchorBefore = position;
  }
}

void TMemo::CaretMoved(bool caretMoved, bool selectionMoved, bool hadSelection) {
  ensureCursorVisible();
  RestartBlink();
  viewport()->update();
  if (caretMoved) emit cursorPositionChanged();
  if (selectionMoved) {
    emit selectionChanged();
    // Sent only when a selection appears or disappears, not when one merely grows or shrinks.
    if (hadSelection != hasSelection()) emit copyAvailable(hasSelection());
  }
  AnnounceCursor(caretMoved, selectionMoved);
  updateMicroFocus();  // the input method's window follows the caret
}

void TMemo::PreeditChanged(const QString& text, QList<QTextLayout::FormatRange> formats,
                           bool ended) {
  layout_->SetPreedit(text, std::move(formats));
  // The preedit widens the line: the scroll range takes it in, so that its end can be shown.
  UpdateScrollBars();
  ensureCursorVisible();
  RestartBlink();
  viewport()->update();
  updateMicroFocus();
  if (ended) AnnounceCompositionEnded(this);
}

void TMemo::Update(const QRect& rect) {
  if (rect.isNull()) {
    viewport()->update();
  } else {
    viewport()->update(rect);
  }
}

// ---- Focus, blinking, timers ----

void TMemo::focusInEvent(QFocusEvent* event) {
  RestartBlink();
  // The whole viewport, not just the caret: the text and the selection are drawn in the active or
  // inactive colours according to the focus.
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  blink_.stop();
  caretShown_ = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

// Starts a new blink with the caret visible, so that it does not vanish while the user types or
// moves it. A flash time of 1000 ms switches it every 500 ms; a flash time of 0 leaves it on
// steadily.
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
  // Timers that are not the blink are offered to the control first and passed to the base class
  // only if it does not know them.
  if (event->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret is drawn again.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
  } else if (!control_->Timer(event->timerId())) {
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
  // The vertical scroll bar counts lines, not pixels, so the top of the view falls on the start of
  // a line.
  return verticalScrollBar()->value();
}

int TMemo::ShownLines() const {
  return std::max(1, static_cast<int>((viewport()->height() - kMargin) / layout_->LineHeight()));
}

qreal TMemo::LinesTop() const {
  // The top margin scrolls away with the first line; from the second line on, text starts at the
  // very top.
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
  // The largest value brings the last line to the bottom: 20 lines with 5 shown give 15. A text
  // that fits gives 0.
  vertical->setRange(0, std::max(0, ClampInt(text_.Lines() - shown)));
  vertical->setPageStep(shown);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const QTextLayout* preedit = layout_->Preedit();
  // An upper bound that adds the preedit to the longest line, even when it is being typed into a
  // shorter one.
  qreal content = text_.MaxWidth() + layout_->PreeditWidth() + 2 * kMargin + kCaretWidth;
  if (preedit != nullptr) {
    // The caret's line as drawn, with the preedit and the input method's cursor in it.
    const qsizetype line = text_.LineOf(control_->Cursor());
    const qsizetype column = control_->Cursor() - text_.LineStart(line);
    const qreal preeditEnd =
        std::max(layout_->PreeditWidth(),
                 preedit->lineAt(0).cursorToX(ClampInt(control_->Preedit().size())));
    // The further of two ends: the preedit's, with the input method's cursor, and that of the
    // line's own text, which ColumnX has already moved right by the preedit.
    const qreal end = std::max(ColumnX(line, column) + preeditEnd,
                               ColumnX(line, text_.LineEnd(line) - text_.LineStart(line)));
    content = std::max(content, end + 2 * kMargin + kCaretWidth);
  }
  horizontal->setRange(
      0, std::max(0, ClampInt(static_cast<qsizetype>(std::ceil(content))) - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(20);
  // The range now covers the widths known so far, so the mark is taken back. ensureCursorVisible
  // and paintEvent test it to see whether the ranges need setting again.
  layout_->TakeWidthChanged();
}

// The x of a column as drawn. The caret's own column is not moved, because the preedit starts
// there; only columns after it are. A caller that wants the cursor inside the preedit adds that
// offset itself.
qreal TMemo::ColumnX(qsizetype line, qsizetype column) const {
  qreal x = layout_->ColumnX(line, column);
  // Past the caret the input method's preedit text takes room.
  if (layout_->HasPreedit() && text_.LineOf(control_->Cursor()) == line &&
      column > control_->Cursor() - text_.LineStart(line)) {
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
  // A character spans to the next column. At a line's end, or the text's, there is none, and the
  // rectangle is as wide as the caret.
  const qreal end = position < text_.LineEnd(line)
                        ? kMargin - horizontalScrollBar()->value() + ColumnX(line, column + 1)
                        : x + kCaretWidth;
  const qreal y = LineY(line);
  // At least as wide as the caret, so that a character of no width still has an area; fractional
  // edges are rounded outwards.
  return QRectF(QPointF(x, y), QPointF(std::max(end, x + kCaretWidth), y + layout_->LineHeight()))
      .toAlignedRect();
}

QRect TMemo::cursorRect() const {
  const qsizetype line = text_.LineOf(control_->Cursor());
  qreal x = kMargin - horizontalScrollBar()->value() +
            ColumnX(line, control_->Cursor() - text_.LineStart(line));
  if (const QTextLayout* preedit = layout_->Preedit()) {
    x += preedit->lineAt(0).cursorToX(control_->PreeditCursor());
  }
  const qreal y = LineY(line);
  return QRect(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), kCaretWidth,
               static_cast<int>(std::ceil(layout_->LineHeight())));
}

void TMemo::ensureCursorVisible() {
  const qsizetype line = text_.LineOf(control_->Cursor());
  QScrollBar* vertical = verticalScrollBar();
  // Done before scrolling, because a scroll bar silently cuts a value down to its old maximum.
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
  qreal x = kMargin + ColumnX(line, control_->Cursor() - text_.LineStart(line));
  if (const QTextLayout* preedit = layout_->Preedit()) {
    x += preedit->lineAt(0).cursorToX(control_->PreeditCursor());
  }
  // Measuring the caret's column may itself have found new widths, and the horizontal range has to
  // hold them before it is used.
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
  // Everything is drawn again instead of shifting pixels: the vertical value counts lines, and the
  // top margin appears or goes with the first one.
  viewport()->update();
  updateMicroFocus();  // the caret moved on the screen
}

// Draws one line, piece by piece. Piece positions are relative to the line, and x0 turns them into
// the viewport's. With a preedit in this line, all that follows the caret moves right by its
// width, and the preedit is painted into the gap at the end.
void TMemo::DrawLine(QPainter& painter, qsizetype line, qreal y, const QRect& clip) const {
  TMemoLayout::Line& layout = layout_->LineAt(line);
  const qreal height = layout_->LineHeight();
  const qreal ascent = layout_->Ascent();
  const qreal x0 = kMargin - horizontalScrollBar()->value();
  const qsizetype lineStart = text_.LineStart(line);
  const qsizetype lineEnd = text_.LineEnd(line);
  const QTextLayout* preedit = layout_->Preedit();
  const bool preeditHere = preedit != nullptr && text_.LineOf(control_->Cursor()) == line;
  const qsizetype caretColumn = control_->Cursor() - lineStart;
  const qreal shift = preeditHere ? layout_->PreeditWidth() : 0;
  // Columns relative to this line, and they may lie outside it. For a line from 20 to 30 and a
  // selection from 5 to 50 they are -15 and 30, which covers every piece and the line break too.
  const qsizetype selectionFrom = std::min(control_->Cursor(), control_->Anchor()) - lineStart;
  const qsizetype selectionTo = std::max(control_->Cursor(), control_->Anchor()) - lineStart;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));

  const qreal left = clip.left() - x0;
  const qreal right = clip.right() + 1 - x0;
  // The search starts further left by the preedit's width, because pieces after the caret are
  // drawn that much further right. Pieces before the caret that are picked up needlessly are
  // skipped in the loop.
  for (std::size_t index = TMemoLayout::PieceAtX(layout, left - shift);
       index < layout.pieces.size(); ++index) {
    TMemoLayout::Piece& piece = layout.pieces[index];
    const bool afterCaret = preeditHere && piece.start >= caretColumn;
    const qreal px = piece.x + (afterCaret ? shift : 0);
    if (px > right) break;
    const qreal end = index + 1 < layout.pieces.size() ? layout.pieces[index + 1].x : layout.width;
    if (end + shift < left) continue;
    // A tab has no glyphs to draw, only its share of the selection's background.
    if (piece.tab) {
      if (piece.start >= selectionFrom && piece.start < selectionTo) {
        painter.fillRect(QRectF(x0 + px, y, end - piece.x, height), selected.background());
      }
      continue;
    }
    QTextLayout& shaped = layout_->Shaped(line, piece);
    // Puts pieces of different ascents on one baseline: where the line's ascent is 12 and a
    // piece's 10, the piece is drawn 2 lower.
    const qreal baseline = ascent - shaped.lineAt(0).ascent();
    QList<QTextLayout::FormatRange> selections;
    const qsizetype from = std::max(selectionFrom, piece.start);
    const qsizetype to = std::min(selectionTo, piece.end);
    if (from < to) selections.append({ClampInt(from - piece.start), ClampInt(to - from), selected});
    // Only for a caret strictly inside the piece; at its edge, the piece stays or moves as a
    // whole.
    if (preeditHere && piece.start < caretColumn && caretColumn < piece.end) {
      // The preedit text splits this piece: the part after the caret moves right.
      const qreal split = shaped.lineAt(0).cursorToX(ClampInt(caretColumn - piece.start));
      // The piece is drawn twice under different clips, so its glyphs keep the shape they have
      // together. With the caret 40 into a piece of 100 and a preedit of 30, the first pass shows
      // 0 to 40, and the second, drawn 30 further right, shows the rest from 70 on.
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
    // The text's last line has no break after it, so nothing is painted there even when all is
    // selected.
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
  // Starts at the first line the clip touches. A clip that begins in the top margin gives a
  // negative distance, which the lower bound guards against.
  const qsizetype from =
      first + std::max<qsizetype>(
                  0, static_cast<qsizetype>((clip.top() - LinesTop()) / layout_->LineHeight()));
  for (qsizetype line = from; line < text_.Lines(); ++line) {
    const qreal y = LineY(line);
    if (y > clip.bottom()) break;
    if (y + layout_->LineHeight() < clip.top()) continue;
    DrawLine(painter, line, y, clip);
  }
  // Hidden while a long text is being taken aside, as the box accepts no input then, and when the
  // input method asks for no cursor in its preedit.
  if (caretShown_ && hasFocus() && !takingAside_ &&
      (control_->Preedit().isEmpty() || control_->PreeditCursorShown())) {
    painter.fillRect(cursorRect(), palette().color(QPalette::Text));
  }
  // Negative when nothing is being dragged over the box; otherwise the position where a drop would
  // insert, marked like a caret.
  if (control_->DropAt() >= 0) {
    const QRect at = characterRect(control_->DropAt());
    painter.fillRect(QRect(at.left(), at.top(), kCaretWidth, at.height()),
                     palette().color(QPalette::Text));
  }
  if (noticeShown_) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("貼り付け中…"));
  }
  layout_->Trim(first, first + ShownLines());
  if (layout_->WidthChanged()) {
    // Drawing lays out lines and may find new widths. The ranges are set after the paint, as
    // changing them here could scroll or resize the view being painted. The mark is tested again
    // because something else may have updated the ranges by then.
    QTimer::singleShot(0, this, [this] {
      if (layout_->WidthChanged()) UpdateScrollBars();
    });
  }
}

// ---- Assistive technology ----

void TMemo::Announce(qsizetype from, const QString& removed, qsizetype insertedLength) {
  // Called after the change, so the inserted part is read from the new text, whereas the removed
  // part had to be saved before. A replacement is told as one update, not as a removal and an
  // insertion; a change with neither part tells nothing.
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
    QAccessibleTextCursorEvent moved(this, ClampInt(control_->Cursor()));
    QAccessible::updateAccessibility(&moved);
  }
  if (selectionChanged) {
    QAccessibleTextSelectionEvent selection(
        this, ClampInt(std::min(control_->Cursor(), control_->Anchor())),
        ClampInt(std::max(control_->Cursor(), control_->Anchor())));
    // The event otherwise places the caret at the selection's end, which is wrong for one extended
    // backwards, where the caret is at its start.
    selection.setCursorPosition(ClampInt(control_->Cursor()));
    QAccessible::updateAccessibility(&selection);
  }
}

}  // namespace zanvel::ui
