// The input box's text, its lines and their widths.
#include "ui/memotext.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zanvel::ui {

namespace {

// The punctuation that ends a word as white space does, for the word keys and a double click.
bool IsWordSeparator(QChar c) {
  switch (c.unicode()) {
    case '.':
    case ',':
    case '?':
    case '!':
    case '@':
    case '#':
    case '$':
    case ':':
    case ';':
    case '-':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '=':
    case '/':
    case '+':
    case '%':
    case '&':
    case '^':
    case '*':
    case '\'':
    case '"':
    case '`':
    case '~':
    case '|':
    case '\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

// One slot for each of the 65536 UTF-16 code units, so Advance can index by any char16_t. -1 means
// not measured yet, as 0 can be a real width.
TAdvances::TAdvances(const QFont& font) : metrics_(font), bmp_(0x10000, -1.0F) {}

qreal TAdvances::AfterTab(qreal x) {
  // The + 1 sends an x that is already on a stop to the next one: 0 and 79.5 give 80, but 80 gives
  // 160.
  return (std::floor(x / kTabStop) + 1) * kTabStop;
}

qreal TAdvances::Measure(char32_t c) {
  if (c < 0x10000) return metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
  for (const auto& [known, width] : astral_) {
    if (known == c) return width;
  }
  const float width = static_cast<float>(metrics_.horizontalAdvance(QString::fromUcs4(&c, 1)));
  astral_.emplace_back(c, width);
  return width;
}

qreal TAdvances::Advance(qreal x, QStringView text) {
  const char16_t* p = text.utf16();
  const qsizetype n = text.size();
  float* bmp = bmp_.data();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c == u'\t') {
      x = AfterTab(x);
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      x += Measure(QChar::surrogateToUcs4(c, p[i + 1]));
      ++i;
    } else {
      float width = bmp[c];
      if (width < 0) width = bmp[c] = static_cast<float>(Measure(c));
      x += width;
    }
  }
  return x;
}

// An empty text has one empty line. Replace keeps that first start, so LineOf and MaxWidth have at
// least one line to look at.
TMemoText::TMemoText() : starts_{0}, widths_{0} {}

QString TMemoText::Normalised(QString text) {
  // Most texts hold none of these; the search is the quick part.
  const QStringView view(text);
  qsizetype first = view.indexOf(u'\r');
  for (const char16_t separator : {u'\u2028', u'\u2029'}) {
    const qsizetype at = view.indexOf(QChar(separator));
    if (at >= 0 && (first < 0 || at < first)) first = at;
  }
  if (first < 0) return text;
  QString out;
  out.reserve(text.size());
  out.append(view.left(first));
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  for (qsizetype i = first; i < n; ++i) {
    const char16_t c = p[i];
    if (c == u'\r') {
      out.append(u'\n');
      // The "\n" of a CR LF is skipped, so the pair gives one break: "a\r\nb" becomes "a\nb".
      if (i + 1 < n && p[i + 1] == u'\n') ++i;
    } else if (c == u'\u2028' || c == u'\u2029') {
      out.append(u'\n');
    } else {
      out.append(QChar(c));
    }
  }
  return out;
}

TMemoText TMemoText::Of(QString normalised, TAdvances& advances) {
  TMemoText memo;
  memo.text_ = std::move(normalised);
  // The text's own copy, with room to type into: a pasted text is still shared with the
  // clipboard's, and the first key would otherwise copy megabytes.
  memo.text_.reserve(memo.text_.size() + kTypingRoom);
  const QStringView view(memo.text_);
  for (qsizetype at = view.indexOf(u'\n'); at >= 0; at = view.indexOf(u'\n', at + 1)) {
    // A line starts after each "\n": "ab\ncd" gives the starts 0 and 3. A text that ends in "\n"
    // gets an empty last line that starts at Size().
    memo.starts_.push_back(at + 1);
  }
  memo.widths_.assign(memo.starts_.size(), 0);
  memo.Remeasure(advances);
  return memo;
}

qsizetype TMemoText::LineOf(qsizetype position) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<qsizetype>(after - starts_.begin()) - 1;
}

void TMemoText::Replace(qsizetype from, qsizetype to, const QString& normalised,
                        TAdvances& advances) {
  // The lines, the old width, the removed text's width and the test for the widest line must be
  // read before text_ changes, while starts_ and widths_ still fit it.
  const qsizetype first = LineOf(from);
  const qsizetype last = LineOf(to);
  const auto firstIndex = static_cast<std::size_t>(first);
  const float oldWidth = widths_[firstIndex];
  // Within one long line, its width changes by the width of what changes.
  const bool byChange = first == last && LineEnd(first) - LineStart(first) >= kRemeasureWhole &&
                        !normalised.contains(u'\n');
  const qreal removedWidth =
      byChange ? advances.Advance(0, QStringView(text_).mid(from, to - from)) : 0;
  // Whether a replaced line was the widest: then the widest is known again only if a new line
  // is as wide (typing at the end of the widest line), else every line is looked at again.
  bool replacedWidest = false;
  if (maxKnown_) {
    for (qsizetype line = first; line <= last; ++line) {
      if (widths_[static_cast<std::size_t>(line)] >= maxWidth_) replacedWidest = true;
    }
  }

  text_.replace(from, to - from, normalised);
  std::vector<qsizetype> added;
  const QStringView inserted(normalised);
  for (qsizetype at = inserted.indexOf(u'\n'); at >= 0; at = inserted.indexOf(u'\n', at + 1)) {
    added.push_back(from + at + 1);
  }
  const qsizetype delta = normalised.size() - (to - from);
  // The lines after `first` up to `last` lose the break before them, so their starts give way to
  // those of the inserted breaks. In "ab\ncd\nef" (starts 0, 3, 6), replacing [1, 4) by "\n" drops
  // 3, adds 2 and moves 6 by the delta of -2 to 4.
  starts_.erase(starts_.begin() + first + 1, starts_.begin() + last + 1);
  starts_.insert(starts_.begin() + first + 1, added.begin(), added.end());
  for (std::size_t i = firstIndex + 1 + added.size(); i < starts_.size(); ++i) {
    starts_[i] += delta;
  }
  widths_.erase(widths_.begin() + first + 1, widths_.begin() + last + 1);
  widths_.insert(widths_.begin() + first + 1, added.size(), 0);

  float widestNew = 0;
  for (qsizetype line = first; line <= first + static_cast<qsizetype>(added.size()); ++line) {
    // By change, the loop runs once, as no line was added. Both parts are measured from 0, where a
    // tab can advance differently than in its place, so the result is an estimate and is kept from
    // falling below 0.
    const qreal width =
        byChange ? std::max<qreal>(0, oldWidth - removedWidth + advances.Advance(0, inserted))
                 : advances.Advance(0, Line(line));
    widths_[static_cast<std::size_t>(line)] = static_cast<float>(width);
    widestNew = std::max(widestNew, static_cast<float>(width));
  }
  if (maxKnown_) {
    // The untouched lines are no wider than maxWidth_, so a new line that reaches it is the
    // widest. If the widest was replaced by something narrower, the next widest is unknown until
    // MaxWidth looks for it.
    if (widestNew >= maxWidth_) {
      maxWidth_ = widestNew;
    } else if (replacedWidest) {
      maxKnown_ = false;
    }
  }
}

qreal TMemoText::MaxWidth() const {
  // The scan waits until the width is asked for, so several edits in a row cost one pass at most.
  if (!maxKnown_) {
    maxWidth_ = *std::max_element(widths_.begin(), widths_.end());
    maxKnown_ = true;
  }
  return maxWidth_;
}

void TMemoText::SetWidth(qsizetype line, qreal width) {
  float& stored = widths_[static_cast<std::size_t>(line)];
  if (maxKnown_) {
    if (width >= maxWidth_) {
      maxWidth_ = static_cast<float>(width);
    } else if (stored >= maxWidth_) {
      maxKnown_ = false;
    }
  }
  stored = static_cast<float>(width);
}

void TMemoText::Remeasure(TAdvances& advances) {
  for (qsizetype line = 0; line < Lines(); ++line) {
    widths_[static_cast<std::size_t>(line)] = static_cast<float>(advances.Advance(0, Line(line)));
  }
  maxKnown_ = false;
}

// ---- Characters and words ----

qsizetype TMemoText::PreviousCharacter(qsizetype position) const {
  if (position <= 0) return 0;
  const qsizetype line = LineOf(position);
  const qsizetype lineStart = LineStart(line);
  if (position == lineStart) return position - 1;  // over the line break
  // At most 64 code units go to the finder, and none from before the line's start. A longer
  // cluster is crossed in several steps.
  const qsizetype from = std::max(lineStart, position - 64);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             QStringView(text_).mid(from, position - from).toString());
  finder.toEnd();
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? position - 1 : from + previous;
}

qsizetype TMemoText::NextCharacter(qsizetype position) const {
  if (position >= Size()) return Size();
  const qsizetype line = LineOf(position);
  const qsizetype lineEnd = LineEnd(line);
  if (position == lineEnd) return position + 1;  // over the line break
  const qsizetype to = std::min(lineEnd, position + 64);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             QStringView(text_).mid(position, to - position).toString());
  const qsizetype next = finder.toNextBoundary();
  return next <= 0 ? position + 1 : position + next;
}

qsizetype TMemoText::WordBoundary(qsizetype position, bool forward) const {
  const qsizetype line = LineOf(position);
  const qsizetype lineStart = LineStart(line);
  const qsizetype lineEnd = LineEnd(line);
  // At the end of a line the step goes over the "\n" alone, to the next line's start; at the end
  // of the text it stays there.
  if (forward && position == lineEnd) return std::min(position + 1, Size());
  if (!forward && position == lineStart) return std::max<qsizetype>(position - 1, 0);
  const QChar* c = text_.constData();
  // Going forward, position is before lineEnd here, so c[p] is a character of this line. In "ab,
  // cd" the stops are 2, 4 and 6 forward from 0, and 4, 2 and 0 back from 6.
  qsizetype p = position;
  if (forward) {
    // Over a run of punctuation or of a word, then over the white space after it.
    if (IsWordSeparator(c[p])) {
      while (p < lineEnd && IsWordSeparator(c[p]))
        ++p;
    } else {
      while (p < lineEnd && !c[p].isSpace() && !IsWordSeparator(c[p]))
        ++p;
    }
    while (p < lineEnd && c[p].isSpace())
      ++p;
    return p;
  }
  // Back over white space, then over a run of punctuation or of a word.
  while (p > lineStart && c[p - 1].isSpace())
    --p;
  if (p > lineStart && IsWordSeparator(c[p - 1])) {
    while (p > lineStart && IsWordSeparator(c[p - 1]))
      --p;
  } else {
    while (p > lineStart && !c[p - 1].isSpace() && !IsWordSeparator(c[p - 1]))
      --p;
  }
  return p;
}

bool TMemoText::SeparatesWords(QChar c) {
  return IsWordSeparator(c);
}

// Unlike WordBoundary, this leaves out the white space after the word. On white space or at the
// line's end it gives the position back.
qsizetype TMemoText::WordEnd(qsizetype position) const {
  const qsizetype lineEnd = LineEnd(LineOf(position));
  const QChar* c = text_.constData();
  qsizetype p = position;
  if (p < lineEnd && IsWordSeparator(c[p])) {
    while (p < lineEnd && IsWordSeparator(c[p]))
      ++p;
  } else {
    while (p < lineEnd && !c[p].isSpace() && !IsWordSeparator(c[p]))
      ++p;
  }
  return p;
}

std::pair<qsizetype, qsizetype> TMemoText::WordAt(qsizetype position) const {
  const qsizetype line = LineOf(position);
  const qsizetype lineStart = LineStart(line);
  const qsizetype lineEnd = LineEnd(line);
  const QChar* c = text_.constData();
  // The word that the position is in or at the end of: at the line's end after white space
  // or punctuation, none.
  qsizetype start = position;
  if (position > lineStart) {
    const bool afterGap =
        position == lineEnd && (c[position - 1].isSpace() || IsWordSeparator(c[position - 1]));
    // The search back starts one character on, so a position at a word's start finds that word and
    // not the one before: in "ab cd", 3 gives {3, 5}. On the space, 2 gives the word that ends
    // there, {0, 2}.
    if (!afterGap) start = WordBoundary(std::min(position + 1, lineEnd), false);
  }
  return {start, WordEnd(start)};
}

// ---- The undo history ----

void TMemoHistory::Remember(Step step) {
  // The steps in redo_ hold positions in the text as it was before this change.
  redo_.clear();
  if (!undo_.empty() && step.typing && undo_.back().typing) {
    Step& last = undo_.back();
    // Typing on: one step for the run of characters.
    if (step.removed.isEmpty() && last.removed.isEmpty() &&
        last.at + last.insertedLength == step.at) {
      // The joined step keeps the caret and selection from before the run's first character, so
      // one undo goes back to there.
      last.insertedLength += step.insertedLength;
      return;
    }
    // Deleting on, backwards or forwards.
    if (step.insertedLength == 0 && last.insertedLength == 0) {
      if (step.at + step.removed.size() == last.at) {
        // Backspace in "abc" removes "c" at 2, then "b" at 1. As 1 + 1 is the last step's 2, that
        // step becomes "bc" at 1.
        last.removed.prepend(step.removed);
        last.at = step.at;
        return;
      }
      if (step.at == last.at) {
        // Deleting forwards leaves the place as it is, so the removed characters follow in text
        // order: "a" then "b" at 0 makes "ab".
        last.removed.append(step.removed);
        return;
      }
    }
  }
  undo_.push_back(std::move(step));
  if (undo_.size() > kSteps) undo_.pop_front();
}

// undo_ must not be empty (see CanUndo), as back() of an empty deque is undefined. The step is in
// neither list until the caller hands it to Undone.
TMemoHistory::Step TMemoHistory::TakeUndo() {
  Step step = std::move(undo_.back());
  undo_.pop_back();
  return step;
}

void TMemoHistory::Undone(Step step) {
  redo_.push_back(std::move(step));
}

TMemoHistory::Step TMemoHistory::TakeRedo() {
  Step step = std::move(redo_.back());
  redo_.pop_back();
  return step;
}

void TMemoHistory::Redone(Step step) {
  // The inserted text is in the box's text again, so its length is enough. The step goes straight
  // to undo_, as Remember would clear the steps still left to redo.
  step.inserted.clear();
  undo_.push_back(std::move(step));
}

void TMemoHistory::Clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace zanvel::ui
