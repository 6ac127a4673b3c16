// --explain, --strict and the interactive note: the sentence reader's spans, placed in the input.
#include "cli/explain.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "cli/input.h"
#include "cli/trace.h"
#include "engine/keywords.h"
#include "engine/lints.h"
#include "engine/note.h"
#include "engine/reading.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace zanvel::cli {

namespace {

// Terminal colours (SGR) for each kind of span, and for hints.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kHintColour = "\x1b[33m";  // yellow

std::string_view KindColour(SpanKind kind) {
  switch (kind) {
    case SpanKind::Comment:
      return "\x1b[2m";  // faint
    case SpanKind::Number:
      return "\x1b[36m";  // cyan
    case SpanKind::Word:
      return "\x1b[32m";  // green
    case SpanKind::Quiet:
      return "\x1b[2m";
    case SpanKind::Unread:
      return "\x1b[1;31;4m";  // bold red, underlined
  }
  // Reached only by a value outside the cases above. With no default label, a compiler can warn
  // when a new kind has no colour.
  return kReset;
}

// Calls `f(span, offset of the text read in Joined())` for every span, reading the whole text
// or each line on its own.
template <class F>
void ForEachSpan(const WrittenText& text, bool eachLine, F&& f) {
  // `at` is where the part starts, not the span: span offsets count from the part, so a callback
  // adds span.begin to place a span in the whole text.
  const auto read = [&](std::string_view part, std::size_t at) {
    SentenceReader reader(part);
    for (Span span; reader.Next(span);)
      f(span, part, at);
  };
  if (!eachLine) {
    // Lines are joined with nothing between them, so a word broken across two lines is read here
    // as one; read line by line, its halves stay apart.
    read(text.Joined(), 0);
    return;
  }
  for (std::size_t i = 0; i < text.LineCount(); ++i) {
    const std::string_view line = text.Line(i);
    // Line() returns a view into the joined text itself, so the distance between the two pointers
    // is the line's offset. A Line() that returned a copy would break this.
    read(line, static_cast<std::size_t>(line.data() - text.Joined().data()));
  }
}

std::string Quoted(std::string_view cp932) {
  // Characters, not one-character strings, go in front of a string: GCC 12 at -O3 takes the
  // copy of such a literal for an overlap (-Wrestrict) where none can be.
  return '"' + EscapeQuoted(Cp932ToUtf8(cp932)) + '"';
}

// What a warning is about, quoted: its span of the CP932 text, or what stood there before the
// conversion lost it.
std::string QuotedAt(std::string_view cp932, const Warning& w) {
  if (!w.original.empty()) return '"' + EscapeQuoted(w.original) + '"';
  return Quoted(cp932.substr(w.begin, w.end - w.begin));
}

// 「読めない文字 "+" (足し算は「たす」)」: a warning's text, what it is about and its hint.
std::string Described(std::string_view text, std::string_view quoted, std::string_view hint) {
  std::string s = std::string(text) + " " + std::string(quoted);
  if (!hint.empty()) s += " (" + std::string(hint) + ")";
  return s;
}

// How many times the byte occurs in the text.
std::size_t CountByte(std::string_view text, char byte) {
  std::size_t n = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p))));
       ++p) {
    ++n;
  }
  return n;
}

}  // namespace

void WrittenText::AddInput(std::string_view name, std::string_view cp932, std::size_t firstLine,
                           const std::vector<LostCharacter>* lost) {
  names_.emplace_back(name);
  lostKnown_ = lostKnown_ && lost != nullptr;
  if (lostKnown_) {
    // Each place less the line breaks in front of it, behind the text joined so far.
    std::size_t from = 0, joinedAt = joined_.size();
    for (const LostCharacter& l : *lost) {
      joinedAt += JoinedSize(cp932.substr(from, l.at - from));
      from = l.at;
      lost_.push_back({joinedAt, l.original});
    }
  }
  std::size_t number = firstLine - 1;
  const auto line = [&](std::string_view l) {
    lines_.push_back({joined_.size(), names_.size() - 1, ++number});
    joined_ += l;
  };
  // Room for every line at once: grown by doubling, a large input's line list and text would
  // each be written once more and twice the pages touched.
  lines_.reserve(lines_.size() + 1 + CountByte(cp932, '\n') + CountByte(cp932, '\r'));
  joined_.reserve(joined_.size() + cp932.size());
  LineSplitter splitter;
  const std::size_t used = splitter.Feed(cp932, line);
  splitter.Finish(cp932.substr(used), line);
}

// A line ends where the next one starts, as no break is stored. `i` must be below LineCount(), and
// adding another input can invalidate the view.
std::string_view WrittenText::Line(std::size_t i) const {
  const std::size_t end = i + 1 < lines_.size() ? lines_[i + 1].offset : joined_.size();
  return std::string_view(joined_).substr(lines_[i].offset, end - lines_[i].offset);
}

WrittenText::Places::Places(const WrittenText& text, bool nameOne)
    : text_(text),
      named_(std::count_if(text.names_.begin(), text.names_.end(),
                           [](const std::string& n) { return !n.empty(); }) > (nameOne ? 0 : 1)) {}

std::string WrittenText::Places::At(std::size_t offset) {
  const Place p = PlaceAt(offset);
  return (p.name.empty() ? "" : p.name + ":") + std::to_string(p.line) + ":" +
         std::to_string(p.column);
}

WrittenText::Places::Place WrittenText::Places::PlaceAt(std::size_t offset) {
  const std::vector<LineStart>& lines = text_.lines_;
  if (lines.empty()) return {};
  // The last line that starts at or before the offset (an empty line gives way to the line
  // that follows it at the same offset).
  while (line_ + 1 < lines.size() && lines[line_ + 1].offset <= offset) {
    ++line_;
    at_ = lines[line_].offset;
    column_ = 1;
  }
  const std::string_view joined = text_.joined_;
  while (at_ < offset) {
    at_ += CharLength(joined.substr(at_));
    ++column_;
  }
  const LineStart& l = lines[line_];
  return {named_ ? text_.names_[l.input] : std::string(), l.number, column_};
}

void WriteExplanation(const WrittenText& text, bool eachLine, bool colour, const Charset& locale,
                      Output& out) {
  WrittenText::Places places(text);
  const auto painted = [&](std::string_view colourCode, const std::string& s) {
    return colour ? std::string(colourCode) + s + std::string(kReset) : s;
  };
  ForEachSpan(text, eachLine, [&](const Span& span, std::string_view part, std::size_t at) {
    std::string line = places.At(at + span.begin) + " ";
    line +=
        painted(KindColour(span.kind), std::string(SpanKindName(span.kind)) + " " +
                                           Quoted(part.substr(span.begin, span.end - span.begin)));
    if (span.kind == SpanKind::Number) {
      line += span.value ? " = " + FloatToStr(*span.value) : " malformed";
    }
    if (span.kind == SpanKind::Word) {
      line += " #" + std::to_string(span.code) + " " + std::string(OperationName(span.code)) +
              ": " + WordDescription(span.code);
    }
    if (!span.hint.empty()) line += ' ' + painted(kHintColour, '(' + span.hint + ')');
    out.Write(locale.IsUtf8() ? line : locale.FromUtf8(line));
    out.Put('\n');
  });
}

std::string PlacedWarning::Place() const {
  return (name.empty() ? "" : name + ":") + std::to_string(line) + ":" + std::to_string(column);
}

std::string PlacedWarning::Report() const {
  return Place() + ": " + Described(text, quoted, hint);
}

std::vector<PlacedWarning> TextWarnings(const WrittenText& text, bool eachLine,
                                        const StopSource* stop) {
  WrittenText::Places places(text, true);
  std::vector<PlacedWarning> placed;
  const auto add = [&](std::string_view part, std::size_t at, const LintContext& context) {
    for (Warning& w : FindWarnings(part, context)) {
      WrittenText::Places::Place p = places.PlaceAt(at + w.begin);
      placed.push_back({std::move(p.name), p.line, p.column, QuotedAt(part, w), std::move(w.text),
                        std::move(w.hint)});
    }
  };
  LintContext context;
  context.stop = stop;
  if (!eachLine) context.lineStarts.reserve(text.LineCount());
  const std::vector<LostCharacter>* lost = text.Lost();
  if (eachLine) {
    std::vector<LostCharacter> lineLost;  // the line's, in offsets of the line
    auto nextLost = lost != nullptr ? lost->begin() : std::vector<LostCharacter>::const_iterator();
    for (std::size_t i = 0; i < text.LineCount(); ++i) {
      const std::string_view line = text.Line(i);
      const auto at = static_cast<std::size_t>(line.data() - text.Joined().data());
      if (lost != nullptr) {
        lineLost.clear();
        for (; nextLost != lost->end() && nextLost->at < at + line.size(); ++nextLost) {
          if (nextLost->at >= at) lineLost.push_back({nextLost->at - at, nextLost->original});
        }
        context.lost = &lineLost;
      }
      add(line, at, context);
    }
    return placed;
  }
  context.lost = lost;
  for (std::size_t i = 1; i < text.LineCount(); ++i) {
    const std::size_t start = static_cast<std::size_t>(text.Line(i).data() - text.Joined().data());
    if (context.lineStarts.empty() || context.lineStarts.back() != start) {
      context.lineStarts.push_back(start);
    }
  }
  add(text.Joined(), 0, context);
  return placed;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
// The high bit of every byte of v that is zero, and of no other byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t v) {
  return ~(((v & kLows) + kLows) | v | kLows);
}
// The high bit of every CR and LF byte of the word.
constexpr std::uint64_t BreakBytes(std::uint64_t word) {
  return ZeroBytes(word ^ (kOnes * '\r')) | ZeroBytes(word ^ (kOnes * '\n'));
}

}  // namespace

std::size_t JoinedSize(std::string_view text) {
  std::size_t breaks = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    breaks += static_cast<std::size_t>(((BreakBytes(word) >> 7) * kOnes) >> 56);  // the bits summed
  }
  for (; i < text.size(); ++i)
    breaks += text[i] == '\r' || text[i] == '\n';
  return text.size() - breaks;
}

namespace {

// Places warnings found while lines are joined: the lines from what the search still holds
// on, each with its offset in the joined text, its input and its number.
class JoinedPlaces {
 public:
  JoinedPlaces(std::string_view text, const std::vector<InputExtent>& inputs)
      : text_(text),
        inputs_(inputs),
        named_(std::any_of(inputs.begin(), inputs.end(),
                           [](const InputExtent& e) { return !e.name.empty(); })) {}

  // A line that begins at the offset; one that began there before gives way to it.
  void AddLine(std::size_t offset, std::size_t input, std::size_t number) {
    if (!lines_.empty() && lines_.back().offset == offset) {
      lines_.back() = {offset, input, number};
      cursor_.valid = cursor_.valid && cursor_.line + 1 < lines_.size();
      base_.valid = base_.valid && base_.line + 1 < lines_.size();
    } else {
      lines_.push_back({offset, input, number});
    }
  }

  // No place before `held` is asked for any more.
  void Forget(std::size_t held) {
    // The last line that starts at or before it stays: it holds the offset.
    auto first = LineOf(held);
    if (first == lines_.end()) return;
    held_ = held;
    const std::size_t dropped = static_cast<std::size_t>(first - lines_.begin());
    if (2 * dropped < lines_.size()) return;  // cut back once most of the list is behind
    lines_.erase(lines_.begin(), first);
    base_.valid = base_.valid && base_.line >= dropped;
    base_.line -= base_.valid ? dropped : 0;
    cursor_.valid = cursor_.valid && cursor_.line >= dropped;
    cursor_.line -= cursor_.valid ? dropped : 0;
  }

  // The place of an offset of the joined text at or after the last one forgotten. Offsets
  // asked one after another mostly go forwards: the characters are counted on from the last
  // one asked, or from the one forgotten.
  WrittenText::Places::Place At(std::size_t offset) {
    const auto line = LineOf(offset);
    if (line == lines_.end()) return {};
    const std::size_t index = static_cast<std::size_t>(line - lines_.begin());
    if (!Usable(cursor_, index, offset)) {
      // From the offset last forgotten, counted once up to there only when a place is asked:
      // the places asked later count on from it.
      if (const auto heldLine = LineOf(held_); heldLine != lines_.end()) {
        Count(base_, heldLine, held_);
      }
      cursor_ = base_;
    }
    Count(cursor_, line, offset);
    return {named_ ? inputs_[line->input].name : std::string(), line->number, cursor_.column};
  }

  void SetText(std::string_view text) { text_ = text; }

 private:
  struct Line {
    std::size_t offset;
    std::size_t input;
    std::size_t number;
  };
  struct Cursor {
    bool valid = false;
    std::size_t line = 0;  // into lines_
    std::size_t at = 0;
    std::size_t column = 1;
  };

  // The last line that starts at or before the offset (an empty line gives way to the line
  // that follows it at the same offset); none before the first.
  std::vector<Line>::iterator LineOf(std::size_t offset) {
    auto line = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                 [](std::size_t o, const Line& l) { return o < l.offset; });
    return line == lines_.begin() ? lines_.end() : line - 1;
  }
  static bool Usable(const Cursor& c, std::size_t line, std::size_t offset) {
    return c.valid && c.line == line && c.at <= offset;
  }
  // Moves the cursor to the offset on its line, from the line's start unless it is usable.
  void Count(Cursor& c, std::vector<Line>::iterator line, std::size_t offset) {
    const std::size_t index = static_cast<std::size_t>(line - lines_.begin());
    if (!Usable(c, index, offset)) c = {true, index, line->offset, 1};
    while (c.at < offset && c.at < text_.size()) {
      c.at += CharLength(text_.substr(c.at));
      ++c.column;
    }
  }
  std::string_view text_;
  const std::vector<InputExtent>& inputs_;
  bool named_;
  std::vector<Line> lines_;
  Cursor cursor_;
  Cursor base_;  // on its way to the offset last forgotten
  std::size_t held_ = 0;
};

}  // namespace

FoundWarnings JoinFindingWarnings(char* text, const std::vector<InputExtent>& inputs,
                                  std::size_t keep, const StopSource* stop,
                                  std::vector<LostCharacter>* lost) {
  if (lost != nullptr) {
    // Each place less the line breaks in front of it.
    std::size_t from = 0, joinedFrom = 0;
    for (LostCharacter& l : *lost) {
      joinedFrom += JoinedSize(std::string_view(text + from, l.at - from));
      from = l.at;
      l.at = joinedFrom;
    }
  }
  // A piece of this much of the text is joined, then searched (the search leaves what the
  // piece's end may cut for the next one).
  constexpr std::size_t kPiece = 256 * 1024;
  struct Found {
    std::size_t begin;
    std::size_t order;
    PlacedWarning placed;
  };
  std::vector<Found> found;
  std::size_t count = 0;
  const auto byPlace = [](const Found& a, const Found& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
  };
  // Only the first `keep` in the order of the text are needed: the list is cut back to them
  // whenever it has grown to twice as many.
  const auto cut = [&] {
    std::sort(found.begin(), found.end(), byPlace);
    found.resize(std::min(found.size(), keep));
  };
  std::size_t joined = 0;  // the joined text's end; it never passes what is still to be read
  JoinedPlaces places(std::string_view(text, joined), inputs);
  std::optional<WrittenText::Places::Place> firstLost;
  std::vector<Warning> batch;
  WarningStream stream([&](Warning w) { batch.push_back(std::move(w)); }, 0, stop, lost);
  const auto place = [&] {
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Warning& a, const Warning& b) { return a.begin < b.begin; });
    for (Warning& w : batch) {
      WrittenText::Places::Place p;
      if (w.kind == LintKind::Encoding && firstLost) {
        p = *firstLost;  // at the first lost character, which may be placed long ago
      } else {
        p = places.At(w.begin);
      }
      if (w.kind == LintKind::LostCharacter && !firstLost) firstLost = p;
      ++count;
      found.push_back({w.begin,
                       count,
                       {std::move(p.name), p.line, p.column, QuotedAt(std::string_view(text), w),
                        std::move(w.text), std::move(w.hint)}});
    }
    batch.clear();
    if (keep != 0 && found.size() >= 2 * keep) cut();
  };
  std::exception_ptr stopped;
  std::vector<std::size_t> starts;  // line starts in the piece just joined
  const auto search = [&](bool whole) {
    if (stopped) return;
    const std::string_view sofar(text, joined);
    places.SetText(sofar);
    try {
      if (whole) {
        stream.Finish(sofar, starts);
      } else {
        stream.Grow(sofar, starts);
      }
      place();
      places.Forget(stream.Held());
    } catch (const CalculationStopped&) {
      stopped = std::current_exception();  // the text is joined all the same
    }
    starts.clear();
  };
  // A line begins at an offset of the joined text: handed to the search (once for each
  // offset) and kept for placing.
  bool first = true;  // the first line of all: no line was joined in front of it
  std::optional<std::size_t> lastStart;
  std::size_t input = 0, number = 0;
  const auto begin = [&](std::size_t at) {
    if (!first && lastStart != at) {
      starts.push_back(at);
      lastStart = at;
    }
    first = false;
    places.AddLine(at, input, ++number);
  };
  char* out = text;
  char* in = text;
  for (; input < inputs.size(); ++input) {
    number = 0;
    // A line ends at LF, CR LF or a lone CR; the next one begins with the next byte of the
    // input, if any.
    bool pending = true, afterCr = false;
    char* const end = text + inputs[input].end;
    // Text up to a line break, and the break itself.
    const auto inText = [&] {
      if (pending) begin(static_cast<std::size_t>(out - text));
      pending = afterCr = false;
    };
    const auto lineBreak = [&](char c) {
      if (c == '\n' && afterCr) {
        afterCr = false;  // the second half of CR LF
        return;
      }
      if (pending) begin(static_cast<std::size_t>(out - text));  // an empty line
      pending = true;
      afterCr = c == '\r';
    };
    while (in < end) {
      const char* const pieceEnd = std::min(end, in + kPiece);
      // Eight bytes at a time (little-endian words), as DropLineBreaks joins: the whole word is
      // stored and out advanced past the bytes in front of a break. A store may reach seven
      // bytes into the next word, so that word is loaded before; out never passes in.
      if (pieceEnd - in >= 16) {
        std::uint64_t next;
        std::memcpy(&next, in, 8);
        for (; pieceEnd - in >= 16; in += 8) {
          std::uint64_t word = next;
          std::memcpy(&next, in + 8, 8);
          std::uint64_t breaks = BreakBytes(word);
          int left = 8;
          while (breaks != 0) {
            const int at = __builtin_ctzll(breaks) / 8;
            if (at > 0) inText();
            std::memcpy(out, &word, 8);
            out += at;
            lineBreak(static_cast<char>(word >> (8 * at)));
            left -= at + 1;
            word = at < 7 ? word >> (8 * (at + 1)) : 0;
            breaks = at < 7 ? breaks >> (8 * (at + 1)) : 0;
          }
          if (left > 0) inText();
          std::memcpy(out, &word, 8);
          out += left;
        }
        // The last store may have reached into the bytes still to be read: they are put back.
        std::memcpy(in, &next, 8);
      }
      while (in < pieceEnd) {
        const char c = *in++;
        if (c == '\n' || c == '\r') {
          lineBreak(c);
        } else {
          inText();
          *out++ = c;
        }
      }
      joined = static_cast<std::size_t>(out - text);
      if (in != end || input + 1 != inputs.size()) search(false);
    }
  }
  joined = static_cast<std::size_t>(out - text);
  search(true);
  if (stopped) std::rethrow_exception(stopped);
  if (keep != 0) cut();
  std::sort(found.begin(), found.end(), byPlace);
  FoundWarnings result;
  result.more = count - found.size();
  result.kept.reserve(found.size());
  for (Found& f : found)
    result.kept.push_back(std::move(f.placed));
  return result;
}

std::vector<PlacedWarning> LineWarnings(std::string_view cp932Line, std::string_view name,
                                        std::size_t lineNumber, std::size_t stackDepth,
                                        const StopSource* stop,
                                        const std::vector<LostCharacter>* lost) {
  std::vector<PlacedWarning> placed;
  LintContext context;
  context.stackDepth = stackDepth;
  context.stop = stop;
  context.lost = lost;
  std::size_t at = 0, column = 1;
  for (Warning& w : FindWarnings(cp932Line, context)) {
    for (; at < w.begin; ++column)
      at += CharLength(cp932Line.substr(at));
    placed.push_back({std::string(name), lineNumber, column, QuotedAt(cp932Line, w),
                      std::move(w.text), std::move(w.hint)});
  }
  return placed;
}

bool ReadsAsSentence(std::string_view cp932) {
  bool read = false;
  SentenceReader reader(cp932);
  for (Span span; reader.Next(span);) {
    if (span.kind == SpanKind::Unread) return false;
    read = read || span.kind == SpanKind::Number || span.kind == SpanKind::Word;
  }
  return read;
}

std::string WarningNote(std::string_view cp932Line, std::size_t stackDepth) {
  LintContext context;
  context.stackDepth = stackDepth;
  std::vector<NotePart> parts;
  for (Warning& w : FindWarnings(cp932Line, context)) {
    parts.push_back(
        {std::move(w.text), Quoted(cp932Line.substr(w.begin, w.end - w.begin)), std::move(w.hint)});
  }
  return zanvel::WarningNote(parts);
}

bool ColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  // An unset TERM does not rule colour out; the terminal check below then decides.
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace zanvel::cli
