// What the engine will read in the input box, for the box's colours, its tooltips and the
// screen reader: the engine's sentence reader over the text the box holds, read only where it
// is asked for (what is shown, what the pointer is over, the caret's line).
#pragma once

#include <QList>
#include <QPalette>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/lints.h"
#include "engine/reading.h"

namespace zanvel::ui {

class TTextReading {
 public:
  // The box's text, its lines joined by "\n" (the engine joins them with nothing between).
  using TextSource = std::function<QString()>;
  explicit TTextReading(TextSource text);

  // A span of the reading, in positions of the box's text.
  struct TextSpan {
    SpanKind kind = SpanKind::Quiet;
    qsizetype begin = 0;
    qsizetype end = 0;
    std::optional<Extended> value;  // a number's; none for a malformed number
    OperationCode code = 0;         // a word's
    QString hint;
  };

  // The text changed: what was read is forgotten, and so is the mark of a stopped run.
  void TextChanged();
  // The same, told where ([from, from + removed) became [from, from + added)): the braces
  // before the change are not looked at again. Returns the range of the new text whose
  // colours may have changed.
  std::pair<qsizetype, qsizetype> TextChanged(qsizetype from, qsizetype removed, qsizetype added);

  // The spans that hold [from, to), in order; they may reach beyond it on either side.
  std::vector<TextSpan> SpansOf(qsizetype from, qsizetype to);

  // A sentence that is read in full but probably means something else (「5 たす 2」,
  // 「10-3」), in positions of the box's text.
  struct TextLint {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString text;
    QString hint;
  };
  // The warnings of the whole text that meet [from, to), in order, besides its unread text.
  // Texts longer than kLintedLength get none: each edit would read them whole.
  static constexpr qsizetype kLintedLength = 65536;
  std::vector<TextLint> LintsOf(qsizetype from, qsizetype to);

  // The formats of [from, to): numbers, words and comments in colours of the palette, unread
  // text with a wavy underline, and the mark of a stopped run.
  QList<QTextLayout::FormatRange> Colours(qsizetype from, qsizetype to, const QPalette& palette);

  // What the pointer's tooltip says over a position: a number's value as read, what a word
  // does and takes, the hint for unread text, and any warning there; empty over quiet text
  // without one.
  QString ToolTipAt(qsizetype position);

  // The unread text in [from, to) with its hints and the warnings there, in the order of the
  // text, as one text for a screen reader (WarningNote, engine/note.h: the first four, then
  // 「ほか N か所」); empty when there is neither.
  QString UnreadNote(qsizetype from, qsizetype to);

  // Mark the number or word that ends at `end`, where a run stopped, until the text changes.
  void MarkStop(qsizetype end);
  // The marked range, if any.
  std::optional<std::pair<qsizetype, qsizetype>> Mark() const { return mark_; }

  // The position in `text` (lines joined by "\n") where the CP932 text that a run evaluates
  // (the lines joined with nothing between them) reaches `offset` bytes: right after the
  // character that holds the last of them.
  static qsizetype PositionOfJoined(const QString& text, std::size_t offset);

 private:
  // Find the brace comments up to `limit`, going on from where the last look ended.
  void ScanBraces(const QString& text, qsizetype limit);
  // The comment that holds a position, [open, after the close), its end known up to `limit`.
  std::optional<std::pair<qsizetype, qsizetype>> CommentHolding(const QString& text,
                                                                qsizetype position,
                                                                qsizetype limit);
  // A position at or before `position`, outside comments, where the engine's reading can
  // start afresh and agree with a reading from the start of the text.
  qsizetype RestartBefore(const QString& text, qsizetype position);
  // The reading of [start, end) of the text; `start` must be a restart point.
  std::vector<TextSpan> Read(const QString& text, qsizetype start, qsizetype end);

  TextSource source_;
  // The brace comments found so far, [open, after the close); a comment still open where the
  // look ended; where it ended. No number or word holds a brace, so the comments follow from
  // the characters that the engine says open and close one (RoleOf).
  std::vector<std::pair<qsizetype, qsizetype>> comments_;
  qsizetype openAt_ = -1;
  qsizetype scannedTo_ = 0;
  // The last reading, kept for the pieces of one line that are asked for one after another.
  std::vector<TextSpan> cached_;
  qsizetype cachedFrom_ = 0;
  qsizetype cachedTo_ = -1;  // reliable up to here
  std::optional<std::pair<qsizetype, qsizetype>> mark_;
  // The warnings of the whole text, found when first asked for after a change.
  std::optional<std::vector<TextLint>> lints_;
};

}  // namespace zanvel::ui
