// The input box's text as the box keeps it: one string with "\n" between the lines, where every
// line starts, and how wide every line is. Built for texts of many megabytes: taking a text is
// one pass over it, and an edit moves only what follows it.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace zanvel::ui {

// A position or a length as the int that Qt's interfaces take.
inline int ClampInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, INT_MIN, INT_MAX));
}

// The advance of each character in one font, measured once; tab stops every 80 pixels.
class TAdvances {
 public:
  explicit TAdvances(const QFont& font = QFont());

  static constexpr qreal kTabStop = 80;

  // Where a run of text that starts at x ends, each character at its own advance (a tab moves
  // to the next tab stop). Kerning and shaping are left out: what is drawn is measured by its
  // layout, this is for the scroll range and for where a piece of a long line starts.
  qreal Advance(qreal x, QStringView text);
  static qreal AfterTab(qreal x);

 private:
  qreal Measure(char32_t c);

  QFontMetricsF metrics_;
  std::vector<float> bmp_;  // by code unit; negative until measured
  std::vector<std::pair<char32_t, float>> astral_;
};

class TMemoText {
 public:
  TMemoText();

  // How far around a position words are looked for and an input method is shown the text: a
  // line of megabytes is never handed whole to the boundary finder.
  static constexpr qsizetype kBoundaryWindow = 1024;

  // Line breaks as the box keeps them: CR LF, a lone CR, U+2028 and U+2029 become "\n".
  static QString Normalised(QString text);

  // The whole text of a normalised string, measured in the font.
  static TMemoText Of(QString normalised, TAdvances& advances);

  const QString& Text() const { return text_; }
  qsizetype Size() const { return text_.size(); }
  qsizetype Lines() const { return static_cast<qsizetype>(starts_.size()); }
  qsizetype LineStart(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }
  // Where the line ends, before its "\n".
  qsizetype LineEnd(qsizetype line) const {
    return line + 1 < Lines() ? LineStart(line + 1) - 1 : Size();
  }
  QStringView Line(qsizetype line) const {
    return QStringView(text_).mid(LineStart(line), LineEnd(line) - LineStart(line));
  }
  // The line that holds a position (0 to Size()).
  qsizetype LineOf(qsizetype position) const;

  // The characters next to a position: a letter with its combining marks, an emoji sequence
  // and a line break are each one.
  qsizetype PreviousCharacter(qsizetype position) const;
  qsizetype NextCharacter(qsizetype position) const;
  // Where a word key moves to: words end at white space and at ASCII punctuation.
  qsizetype WordBoundary(qsizetype position, bool forward) const;
  qsizetype WordEnd(qsizetype position) const;
  // Whether a character is punctuation that ends a word as white space does.
  static bool SeparatesWords(QChar c);
  // The word at a position, as a double click takes it.
  std::pair<qsizetype, qsizetype> WordAt(qsizetype position) const;

  // Replace [from, to) by a normalised text; the changed lines are measured again.
  void Replace(qsizetype from, qsizetype to, const QString& normalised, TAdvances& advances);

  // The widest line and a line's width, for the scroll range.
  qreal MaxWidth() const;
  qreal Width(qsizetype line) const { return widths_[static_cast<std::size_t>(line)]; }
  // A line's width as its drawn pieces measured it.
  void SetWidth(qsizetype line, qreal width);
  // Measure every line again (the font changed).
  void Remeasure(TAdvances& advances);

 private:
  // Lines at least this long are measured again only by their change, not whole, after an
  // edit: typing in a line of megabytes stays quick. The drawn pieces correct the width.
  static constexpr qsizetype kRemeasureWhole = 65536;
  static constexpr qsizetype kTypingRoom = 4096;

  QString text_;
  std::vector<qsizetype> starts_;  // the first position of every line
  std::vector<float> widths_;
  mutable float maxWidth_ = 0;
  mutable bool maxKnown_ = true;
};

// The text's undo history: what each change replaced, and the changes undone that can be done
// again. A run of typing, or of deleting, is one change; the oldest changes are forgotten.
class TMemoHistory {
 public:
  // One change: what [at, at + removed.size()) held before it became the inserted text; the
  // inserted text itself is kept only once the change is undone. The caret and the selection's
  // other end before it.
  struct Step {
    qsizetype at = 0;
    QString removed;
    qsizetype insertedLength = 0;
    QString inserted;
    qsizetype cursorBefore = 0, anchorBefore = 0;
    bool typing = false;
  };

  static constexpr std::size_t kSteps = 100;

  // Whether an edit is remembered, and whether as typing (which joins a run of it).
  enum class Record { No, Yes, Typing };

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  int UndoSteps() const { return static_cast<int>(undo_.size()); }
  // A new change: what was undone can no longer be redone, and typing on from the last change,
  // or deleting on before or after it, joins that change.
  void Remember(Step step);
  // The last change, or the last one undone, taken out to be undone or redone; given back
  // once it is (undone, with its inserted text).
  Step TakeUndo();
  void Undone(Step step);
  Step TakeRedo();
  void Redone(Step step);
  // The last change that can be undone, or none.
  Step* Last() { return undo_.empty() ? nullptr : &undo_.back(); }
  void Clear();

 private:
  std::deque<Step> undo_;
  std::vector<Step> redo_;
};

}  // namespace zanvel::ui
