// The reading aid attached to the input box.
#include "ui/boxreadingaid.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

#include "ui/announce.h"
#include "ui/memo.h"
#include "ui/stackpreview.h"

namespace zanvel::ui {

TBoxReadingAid::TBoxReadingAid(TMemo* box, QWidget* window)
    : QObject(box), box_(box), viewport_(box->viewport()), window_(window), aid_([box] {
        return box->toPlainText();
      }) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, &TBoxReadingAid::SayHints);
  connect(box_, &TMemo::contentsChange, this,
          [this](qsizetype from, qsizetype removed, qsizetype added) {
            changed_ = aid_.TextChanged(from, removed, added);
          });
  connect(box_, &TMemo::textChanged, this, &TBoxReadingAid::TextChanged);
  box_->installEventFilter(this);
  viewport_->installEventFilter(this);
  box_->setColouring([this](qsizetype from, qsizetype to) {
    return enabled_ ? aid_.Colours(from, to, box_->palette()) : QList<QTextLayout::FormatRange>();
  });
}

void TBoxReadingAid::SetEnabled(bool enabled) {
  enabled_ = enabled;
  pause_.stop();
  box_->recolour();
}

void TBoxReadingAid::TextChanged() {
  ++revision_;
  if (!enabled_) return;
  // What may read differently now: around the change, or all that follows a brace.
  box_->recolour(changed_.first, changed_.second);
  pause_.start();
}

void TBoxReadingAid::RunStarted() {
  runRevision_ = revision_;
}

void TBoxReadingAid::RunFailed(std::size_t consumed) {
  if (!enabled_ || revision_ != runRevision_) return;
  aid_.MarkStop(TTextReading::PositionOfJoined(box_->toPlainText(), consumed));
  box_->recolour();
}

void TBoxReadingAid::SayHints() {
  if (!box_->hasFocus()) return;
  const QString text = box_->toPlainText();
  const qsizetype caret = box_->cursorPosition();
  // The caret's line, as far as it is near the caret: what the user has just been writing.
  const qsizetype lineStart = caret > 0 ? text.lastIndexOf(u'\n', caret - 1) + 1 : 0;
  const qsizetype next = text.indexOf(u'\n', caret);
  const qsizetype lineEnd = next < 0 ? text.size() : next;
  const QString note =
      aid_.UnreadNote(std::max(lineStart, caret - kNear), std::min(lineEnd, caret + kNear));
  // Said once: typing on without changing what is unread says nothing again.
  if (note.isEmpty() || note == said_) {
    said_ = note;
    return;
  }
  said_ = note;
  Announce(window_, note);
}

bool TBoxReadingAid::eventFilter(QObject* watched, QEvent* event) {
  // Events come in also while the box is being destroyed, when it is no longer a TMemo: which
  // object was watched is told by the pointers kept, and the box is touched only for the two
  // events it has while alive.
  if (watched == box_ && event->type() == QEvent::PaletteChange) box_->recolour();
  if (watched == viewport_ && event->type() == QEvent::ToolTip && enabled_) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // The character under the pointer, not the caret position nearest to it.
    qsizetype at = box_->positionAt(help->pos());
    if (!box_->characterRect(at).contains(help->pos()) && at > 0) --at;
    const QString text = box_->toPlainText();
    const QRect rect = box_->characterRect(at);
    const bool onCharacter = rect.contains(help->pos()) && at < text.size() && text[at] != u'\n';
    QString tip = onCharacter ? aid_.ToolTipAt(at) : QString();
    if (!tip.isEmpty() && !(calculating_ && calculating_())) {
      // Over a number or a word: the stack as the text up to its end leaves it.
      for (const TTextReading::TextSpan& s : aid_.SpansOf(at, at + 1)) {
        if (s.begin > at || at >= s.end) continue;
        if (s.kind != SpanKind::Number && s.kind != SpanKind::Word) break;
        // Right after the line that says what the box reads there, before any hint.
        const qsizetype lineEnd = tip.indexOf(u'\n');
        // Asked again as the pointer moves within the span: the same text gives the same run.
        if (stackRevision_ != revision_ || stackEnd_ != s.end) {
          stackLine_ = StackAfter(text, s.end);
          stackRevision_ = revision_;
          stackEnd_ = s.end;
          // Spoken as the window's other notes are, once for each word the pointer rests on.
          Announce(window_, stackLine_);
        }
        tip.insert(lineEnd < 0 ? tip.size() : lineEnd, QStringLiteral("\n") + stackLine_);
        break;
      }
    }
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, box_->viewport(), rect);
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zanvel::ui
