// Warnings about a sentence: found on the sentence reader's spans and a count of the values on
// the stack, without evaluating anything.
#include "engine/lints.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "engine/internal/hints.h"
#include "engine/internal/number.h"
#include "engine/internal/plain_run.h"
#include "engine/keywords.h"
#include "engine/reading.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

// Lost characters in at least this many places suggest the text was read in the wrong set.
constexpr std::size_t kLostForEncoding = 3;

constexpr OperationCode kWari = 16;       // 割
constexpr OperationCode kDuplicate = 75;  // 複写: takes the top, gives it back twice
constexpr OperationCode kDrop = 76;       // 破棄: takes the top, gives nothing

unsigned CodeAt(std::string_view text, std::size_t i) {
  const unsigned first = static_cast<unsigned char>(text[i]);
  if (IsLeadByte(text[i]) && i + 1 < text.size()) {
    return first * 256u + static_cast<unsigned char>(text[i + 1]);
  }
  return first;
}

std::size_t LengthAt(std::string_view text, std::size_t i) {
  return CharLength(text.substr(i));
}

bool IsSpaceCode(unsigned c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x8140;  // 　
}

// Whether the text begins with a digit-group comma, by the number reader's own rule.
bool StartsWithComma(std::string_view text) {
  return detail::ReadNumberChar(text) == ',';
}

// A CP932 text without the white space around it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpaceCode(CodeAt(text, 0)))
    text.remove_prefix(LengthAt(text, 0));
  while (!text.empty()) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += LengthAt(text, i))
      last = i;
    if (!IsSpaceCode(CodeAt(text, last))) break;
    text = text.substr(0, last);
  }
  return text;
}

bool IsInterchangeable(OperationCode code) {
  const std::string_view formula = Word(code).formula;
  return formula == "y + x" || formula == "y × x";
}

// A word's example sentence with its first two numbers replaced by `first` and `second`; none
// when the example names fewer than two numbers.
std::optional<std::string> Example(OperationCode code, std::string_view first,
                                   std::string_view second) {
  std::string out;
  int numbers = 0;
  std::string_view rest = Word(code).example;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    const bool number = !token.empty() && ((token[0] >= '0' && token[0] <= '9') || token[0] == '-');
    if (!out.empty()) out += ' ';
    if (number && numbers < 2) {
      out += numbers == 0 ? first : second;
      ++numbers;
    } else {
      out += token;
    }
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  if (numbers < 2) return std::nullopt;
  return out;
}

// The particles after the first and the second number of a word's example ("から", "を" for
// 「10 から 3 を ひく」); empty when it has no such shape.
std::pair<std::string, std::string> ExampleParticles(OperationCode code) {
  std::vector<std::string_view> tokens;
  std::string_view rest = Word(code).example;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    tokens.push_back(rest.substr(0, space));
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  const auto isNumber = [](std::string_view t) {
    return !t.empty() && ((t[0] >= '0' && t[0] <= '9') || t[0] == '-');
  };
  if (tokens.size() < 5 || !isNumber(tokens[0]) || isNumber(tokens[1]) || !isNumber(tokens[2]) ||
      isNumber(tokens[3])) {
    return {};
  }
  return {std::string(tokens[1]), std::string(tokens[3])};
}

// Whether a number's digit-group commas make groups that are no thousands: 「3、4、5」 is a
// list written as one number, 「1,000」 is not.
bool JoinsNonGroups(std::string_view number) {
  std::vector<std::size_t> groups{0};
  number.remove_prefix(detail::SignLength(number));
  for (char c; (c = detail::ReadNumberChar(number)) != '\0';) {
    if (c == ',') {
      groups.push_back(0);
    } else if (c == '.') {
      break;  // the point: the groups are behind
    } else {
      ++groups.back();
    }
  }  // the exponent is no number character: the groups are behind it too
  while (groups.size() > 1 && groups.back() == 0)
    groups.pop_back();  // a trailing comma joins nothing
  if (groups.size() < 2) return false;
  if (groups.front() == 0 || groups.front() > 3) return true;
  return std::any_of(groups.begin() + 1, groups.end(), [](std::size_t g) { return g != 3; });
}

// The number's text with its commas as spaces, and its sign dropped when asked (UTF-8).
std::string NumberWords(std::string_view number, bool dropSign = false) {
  std::string out;
  for (std::size_t i = 0; i < number.size(); i += LengthAt(number, i)) {
    if (i == 0 && dropSign && detail::SignLength(number) > 0) continue;
    if (StartsWithComma(number.substr(i))) {
      out += ' ';
    } else {
      out += Cp932ToUtf8(number.substr(i, LengthAt(number, i)));
    }
  }
  return out;
}

// The warnings found in one pass over the reader's spans, in constant memory besides the
// warnings: a few spans behind and one ahead, the last significant spans (numbers and words),
// and the count of values on the stack.
class Linter {
 public:
  using Found = std::function<void(Warning)>;
  // `passPlainRuns`: long runs of plain numbers are passed over, not read span by span.
  // `lineStarts`: where lines were joined, ascending; the linter's own list when null, grown by
  // AddLineStarts and cut back as the reading passes.
  Linter(Found found, std::size_t stackDepth, const StopSource* stop, bool passPlainRuns = true,
         const std::vector<std::size_t>* lineStarts = nullptr,
         const std::vector<LostCharacter>* lost = nullptr)
      : found_(std::move(found)),
        stop_(stop),
        lost_(lost),
        passPlainRuns_(passPlainRuns),
        lineStarts_(lineStarts != nullptr ? lineStarts : &ownLineStarts_),
        total_(stackDepth) {}

  // Line starts in the text that a Grow brings, ascending and after those given before.
  void AddLineStarts(std::span<const std::size_t> starts) {
    ownLineStarts_.insert(ownLineStarts_.end(), starts.begin(), starts.end());
  }

  // The text known so far (its earlier part unchanged), and whether that is the whole of it:
  // the warnings are found as far as the spans read are certain, the spans that may still
  // change with what follows left for the next call.
  void Grow(std::string_view text, bool whole) {
    text_ = text;
    whole_ = whole;
    if (done_) return;
    if (!reader_) {
      // Read again from the last restart point: when that costs more than the new text, the
      // reading waits for more, so that a text without restart points is read a few times
      // over at most, not once per piece.
      const std::size_t again = readTo_ - restartAt_;
      if (!whole && text_.size() - readTo_ < std::max(again, 4 * kUnsure)) return;
      Restart(restartAt_);
      for (Span span; readTo_ > restartAt_;) {  // the spans already taken
        if (stop_ != nullptr) CheckStop(*stop_);
        if (!reader_->Next(span)) break;
        if (span.end + readFrom_ > readTo_) {
          span.begin += readFrom_;
          span.end += readFrom_;
          peeked_ = std::move(span);
          break;
        }
      }
    }
    Work();
    if (!whole) DropPassedLineStarts();
  }

  // No warning found from now on begins before this offset, but the encoding warning, which
  // begins at the first lost character.
  std::size_t Held() const {
    std::size_t held = readTo_;
    const auto hold = [&](const Span& s) { held = std::min(held, s.begin); };
    if (!window_.empty()) hold(window_.front().span);
    if (last_) hold(last_->span);
    if (beforeLast_) hold(beforeLast_->span);
    if (pending_) {
      hold(pending_->word.span);
      if (pending_->left) hold(pending_->left->span);
      if (pending_->leftOfLeft) hold(pending_->leftOfLeft->span);
    }
    return held;
  }

 private:
  static constexpr std::size_t kWindow = 6;  // spans kept: the current one and five before
  // Spans that end this close to the end of a text not yet whole may change with what follows
  // (a number, a word or a comment cut short).
  static constexpr std::size_t kUnsure = 256;

  // Takes spans as long as they are certain; at the end of the whole text, the last steps.
  void Work() {
    for (;;) {
      if (stop_ != nullptr) CheckStop(*stop_);
      if (!haveNext_) {
        if (!NextSpan(next_)) {
          if (!reader_) return;  // waits for more text
          if (visitPending_) Visit(nullptr);
          visitPending_ = false;
          Finish();
          done_ = true;
          return;
        }
        haveNext_ = true;
      }
      if (visitPending_) {
        visitPending_ = false;
        Visit(&next_);
        if (PassPlainRun(next_)) {
          haveNext_ = false;  // the reading goes on behind the run
          continue;
        }
      }
      window_.push_back({std::move(next_), count_++});
      if (window_.size() > kWindow) window_.pop_front();
      haveNext_ = false;
      visitPending_ = true;
    }
  }

  struct HeldSpan {
    Span span;
    std::size_t index;  // in the order of the reading
  };
  // A number or a word, with the particle right before it (the trimmed quiet span between it
  // and the significant span before, when only that stands between them).
  struct Significant {
    Span span;
    std::size_t index = 0;
    std::optional<std::string> particle;  // CP932
  };
  // A two-operand word whose warning depends on what comes after it.
  struct Pending {
    Significant word;
    std::optional<Significant> left, leftOfLeft;
    bool ownOne = false;  // its sentence gave one value of the two it takes
  };

  // The reading from `at`, a restart point of the text.
  void Restart(std::size_t at) {
    readFrom_ = at;
    reader_.emplace(text_.substr(at));
  }

  // The reader's next span, placed in the whole text; false at the end of the whole text, and
  // (the reader then dropped) where the span is not yet certain.
  bool NextSpan(Span& span) {
    if (peeked_) {
      span = std::move(*peeked_);
      peeked_.reset();
    } else {
      if (!reader_->Next(span)) {
        if (!whole_) reader_.reset();
        return false;
      }
      span.begin += readFrom_;
      span.end += readFrom_;
    }
    if (!whole_ && span.end + kUnsure > text_.size()) {
      reader_.reset();
      return false;
    }
    readTo_ = span.end;
    // Behind a space or a punctuation mark in quiet text the reading starts afresh: what is read
    // from there is what was read, but for the front of this span.
    if (span.kind == SpanKind::Quiet) {
      const std::string_view q = Of(span);
      const auto lastByte = static_cast<unsigned char>(q.back());
      // Marks are asked about; a kana or kanji (no lead byte 0x81) is none.
      const std::size_t last = LastCharAt(q);
      const auto lead = static_cast<unsigned char>(q[last]);
      if (lastByte == ' ' || ((lead < 0x80 || lead == 0x81 || (lead >= 0xA1 && lead <= 0xA5)) &&
                              RoleOf(q.substr(last)).restarts)) {
        restartAt_ = span.end;
      } else if (const std::size_t space = q.rfind(' '); space != std::string_view::npos) {
        restartAt_ = span.begin + space + 1;  // a byte below 0x40 is a character of its own
      }
    }
    return true;
  }

  // Where the last character of a CP932 text begins.
  static std::size_t LastCharAt(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += LengthAt(text, i))
      last = i;
    return last;
  }

  // Line starts behind the spans held are asked for no more.
  void DropPassedLineStarts() {
    if (lineStarts_ != &ownLineStarts_) return;
    std::size_t from = readTo_;
    if (!window_.empty()) from = std::min(from, window_.back().span.begin);
    const auto end = std::lower_bound(ownLineStarts_.begin(), ownLineStarts_.end(), from);
    ownLineStarts_.erase(ownLineStarts_.begin(), end);
  }

  // Behind a span of spaces, a long run of plain numbers (engine/internal/plain_run.h) changes
  // nothing but the count of values: all of it but its last few numbers is passed over, and
  // the reading goes on from there, so that the spans kept behind are those of the slow way.
  // `next`: the span after the current one; returns whether the reading goes on behind the run
  // (`next` passed with it).
  bool PassPlainRun(const Span& next) {
    constexpr std::size_t kReadAgain = 3;  // fills the window: number, spaces, ... as read
    constexpr std::size_t kLeast = 16;     // shorter runs are read as they are
    const Span& s = window_.back().span;
    if (!passPlainRuns_ || pending_ || s.kind != SpanKind::Quiet || next.kind != SpanKind::Number ||
        s.end != next.begin || Of(s).find_first_not_of(' ') != std::string_view::npos) {
      return false;
    }
    const detail::PlainRun run = detail::ReadPlainRun<kReadAgain>(text_, next.begin, *lineStarts_);
    if (run.numbers < kLeast) return false;
    const std::size_t passed = run.numbers - kReadAgain;
    const std::size_t at = run.lastKept;
    count_ += 2 * passed;  // a number and its spaces each
    if (!stackEnded_) {
      own_ += passed;
      total_ += passed;
    }
    window_.clear();
    Restart(at);
    restartAt_ = readTo_ = at;
    return true;
  }

  std::string_view Of(const Span& s) const { return text_.substr(s.begin, s.end - s.begin); }
  std::string Utf8(const Span& s) const { return Cp932ToUtf8(Of(s)); }

  void Add(LintKind kind, std::size_t begin, std::size_t end, std::string text, std::string hint) {
    found_({kind, begin, end, std::move(text), std::move(hint), {}});
  }

  // The span at a reading index, if it is still held.
  const Span* SpanAt(std::size_t index) const {
    for (const HeldSpan& h : window_) {
      if (h.index == index) return &h.span;
    }
    return nullptr;
  }

  void Visit(const Span* after) {
    const HeldSpan& held = window_.back();
    const Span& s = held.span;
    const Span* before = held.index > 0 ? SpanAt(held.index - 1) : nullptr;
    switch (s.kind) {
      case SpanKind::Unread:
        Add(LintKind::Unread, s.begin, s.end, LintText(LintKind::Unread), s.hint);
        break;
      case SpanKind::Comment:
        Comment(s);
        break;
      case SpanKind::Number:
        Number(s, before);
        StackStep(held);
        break;
      case SpanKind::Quiet:
        Quiet(s, before, after);
        break;
      case SpanKind::Word:
        StackStep(held);
        break;
    }
  }

  void Comment(const Span& s) {
    const std::string_view c = Of(s);
    if (c.ends_with("}") || c.ends_with("\x81\x70")) return;  // ｝
    Add(LintKind::UnclosedComment, s.begin, s.begin + LengthAt(c, 0),
        LintText(LintKind::UnclosedComment), LintHint(LintKind::UnclosedComment));
  }

  void Number(const Span& s, const Span* before) {
    const std::string_view n = Of(s);
    const bool afterNumber =
        before != nullptr && before->kind == SpanKind::Number && before->end == s.begin;
    if (!s.value) {
      // Malformed: the message says so; the hint says what was meant (「10 - 3」).
      if (!s.hint.empty()) Add(LintKind::MinusAfterNumber, s.begin, s.end, s.hint, "");
    } else if (afterNumber && detail::SignLength(n) > 0) {
      Add(LintKind::MinusAfterNumber, s.begin, s.begin + LengthAt(n, 0),
          LintText(LintKind::MinusAfterNumber),
          LintHint(LintKind::MinusAfterNumber,
                   Utf8(*before) + " から " + NumberWords(n, true) + " を ひく"));
    }
    if (s.value && JoinsNonGroups(n)) {
      Add(LintKind::ListComma, s.begin, s.end,
          LintText(LintKind::ListComma, Utf8(s), FloatToStr(*s.value)),
          LintHint(LintKind::ListComma, NumberWords(n)));
    }
    const std::vector<std::size_t>& starts = *lineStarts_;
    const auto start = std::upper_bound(starts.begin(), starts.end(), s.begin);
    if (s.value && start != starts.end() && *start < s.end) {
      Add(LintKind::NumberAcrossLines, s.begin, s.end,
          LintText(LintKind::NumberAcrossLines, FloatToStr(*s.value)),
          LintHint(LintKind::NumberAcrossLines));
    }
  }

  bool EndsLine(std::size_t offset) const {
    return (whole_ && offset == text_.size()) ||
           std::binary_search(lineStarts_->begin(), lineStarts_->end(), offset);
  }

  void Quiet(const Span& s, const Span* before, const Span* after) {
    if (lost_ != nullptr) ReportedLost(s);
    const std::string_view q = Of(s);
    const bool afterNumber =
        before != nullptr && before->kind == SpanKind::Number && before->end == s.begin;
    // ・ alone between two numbers.
    const std::string_view mark = Trimmed(q);
    if ((mark == "\x81\x45" || mark == "\xA5") && afterNumber && after != nullptr &&
        after->kind == SpanKind::Number) {
      Add(LintKind::MiddleDot, s.begin, s.end, LintText(LintKind::MiddleDot),
          LintHint(LintKind::MiddleDot, Utf8(*before) + " と " + Utf8(*after) + " を かける"));
    }
    unsigned previous = 0;
    for (std::size_t at = 0; at < q.size(); at += LengthAt(q, at)) {
      const unsigned c = CodeAt(q, at);
      const std::size_t offset = s.begin + at;
      if ((c == '!' || c == 0x8149) && ((at == 0 && afterNumber) || previous == ')' ||
                                        previous == 0x816A)) {  // ！ after a number, ) or ）
        const std::string what = at == 0 ? Utf8(*before) + " の 階乗" : "… の 階乗";
        Add(LintKind::Factorial, offset, offset + LengthAt(q, at), LintText(LintKind::Factorial),
            LintHint(LintKind::Factorial, what));
      }
      if (lost_ == nullptr && c == kUnmappable &&
          previous != static_cast<unsigned char>(kUnmappable)) {
        LostRun(q, at, s.begin);
      }
      previous = c;
    }
  }

  // The lost characters that the conversion reported in a quiet span, those side by side as
  // one; those behind it (in a comment) passed over.
  void ReportedLost(const Span& s) {
    const std::vector<LostCharacter>& lost = *lost_;
    while (nextLost_ < lost.size() && lost[nextLost_].at < s.begin)
      ++nextLost_;
    while (nextLost_ < lost.size() && lost[nextLost_].at < s.end) {
      const std::size_t begin = lost[nextLost_].at;
      std::size_t end = begin + 1;
      std::string original = lost[nextLost_++].original;
      while (nextLost_ < lost.size() && lost[nextLost_].at == end && end < s.end) {
        original += lost[nextLost_++].original;
        ++end;
      }
      Lost(begin, end, std::move(original));
    }
  }

  // A lost character (or several side by side) at [begin, end).
  void Lost(std::size_t begin, std::size_t end, std::string original = {}) {
    if (lostPlaces_++ == 0) {
      firstLost_ = begin;
      firstOriginal_ = original;
    }
    found_({LintKind::LostCharacter, begin, end, LintText(LintKind::LostCharacter), "",
            std::move(original)});
    if (lostPlaces_ == kLostForEncoding) {
      found_({LintKind::Encoding, firstLost_, firstLost_ + 1, LintText(LintKind::Encoding),
              LintHint(LintKind::Encoding), FirstCharacter(firstOriginal_)});
    }
  }

  // The first UTF-8 character of a text (a byte that begins none alone).
  static std::string FirstCharacter(std::string_view utf8) {
    if (utf8.empty()) return {};
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    return std::string(utf8.substr(0, std::min(n, utf8.size())));
  }

  // A run of "?" at `at` of a quiet span that starts at `base`: a lost character, unless it
  // is a question mark ending a sentence (「たすと?」): one "?" right behind the text, and
  // nothing but white space and marks after it up to the end of its line.
  void LostRun(std::string_view q, std::size_t at, std::size_t base) {
    std::size_t end = at;
    while (end < q.size() && q[end] == kUnmappable)
      ++end;
    bool final = end - at == 1 && (at > 0 ? !IsSpaceCode(CodeAt(q, at - 1)) && q[at - 1] != '?'
                                          : base > 0 && !EndsLine(base));
    for (std::size_t j = end; final && !EndsLine(base + j); j += LengthAt(q, j)) {
      if (j == q.size()) {
        final = false;  // a number or a word follows in the same line
        break;
      }
      const unsigned c = CodeAt(q, j);
      final = IsSpaceCode(c) || c == '!' || c == 0x8148 || c == 0x8149;  // ？ ！
    }
    if (final) return;
    Lost(base + at, base + end);
  }

  // One number or word of the run, as it takes and gives values: where a two-operand word has
  // too few values of its own sentence, or its particles name the other order.
  void StackStep(const HeldSpan& held) {
    if (stackEnded_) return;
    Significant sig{held.span, held.index, std::nullopt};
    if (last_ && last_->index + 2 == held.index) {
      if (const Span* between = SpanAt(held.index - 1);
          between && between->kind == SpanKind::Quiet) {
        sig.particle = std::string(Trimmed(Of(*between)));
      }
    }
    if (pending_) Decide(&sig);
    const Span& s = sig.span;
    if (s.kind == SpanKind::Number) {
      if (!s.value) {
        stackEnded_ = true;  // a malformed number ends the run
        return;
      }
      ++own_;
      ++total_;
    } else {
      switch (Word(s.code).takes) {
        case Takes::Nothing:
          ++own_;
          ++total_;
          break;
        case Takes::Top:
          if (total_ == 0) {
            own_ = 0;
          } else if (s.code == kDuplicate) {
            own_ = std::max<std::size_t>(own_, 1) + 1;
            ++total_;
          } else if (s.code == kDrop) {
            own_ = own_ > 0 ? own_ - 1 : 0;
            --total_;
          } else {
            own_ = std::max<std::size_t>(own_, 1);
          }
          break;
        case Takes::TopTwo:
          RemainderAfterDivision(sig);
          if (IsDivision(s.code) && last_ && beforeLast_ && last_->span.kind == SpanKind::Number &&
              beforeLast_->span.kind == SpanKind::Number) {
            division_ = Division{held.index, beforeLast_->span, last_->span};
          }
          pending_ = Pending{sig, last_, beforeLast_, own_ == 1};
          if (s.code == kWari) Wari(held.index, beforeLast_ ? &beforeLast_->span : nullptr);
          if (total_ >= 2) {
            own_ = own_ >= 2 ? own_ - 1 : 1;
            --total_;
          } else {
            own_ = total_ = 0;
          }
          break;
        case Takes::WholeStack:
          own_ = total_ = 1;
          break;
        case Takes::Clear:
          own_ = total_ = 0;
          break;
      }
    }
    beforeLast_ = std::move(last_);
    last_ = std::move(sig);
  }

  // The pending two-operand word, now that the significant span after it (if any) is known:
  // written between its numbers, or with its particles the other way round.
  void Decide(const Significant* next) {
    const Pending p = std::move(*pending_);
    pending_.reset();
    if (p.ownOne && next != nullptr && next->span.kind == SpanKind::Number && p.left) {
      Infix(p.word.span, p.left->span, next->span);
      infixAt_ = p.word.index;
    } else if (p.left && p.leftOfLeft && p.left->span.kind == SpanKind::Number &&
               p.leftOfLeft->span.kind == SpanKind::Number) {
      Reversed(*p.leftOfLeft, *p.left, p.word);
    }
  }

  void Finish() {
    if (stackEnded_) return;
    if (pending_) Decide(nullptr);
    // A number after the last word: it is the answer, the word's result beneath it.
    if (last_ && beforeLast_) {
      const Span& last = last_->span;
      const Span& word = beforeLast_->span;
      if (last.kind == SpanKind::Number && last.value && word.kind == SpanKind::Word &&
          Word(word.code).takes != Takes::Clear && word.code != kDrop &&
          infixAt_ != beforeLast_->index && own_ >= 2) {
        Add(LintKind::NumberAfterWord, last.begin, last.end,
            LintText(LintKind::NumberAfterWord, Utf8(last)),
            LintHint(LintKind::NumberAfterWord, Utf8(last)));
      }
    }
  }

  static bool IsDivision(OperationCode code) { return Word(code).formula == "y ÷ x"; }

  // 「7 を 2 で 割った 余り」: a remainder right after the division of its two numbers, which
  // leaves it one value of the two it takes.
  void RemainderAfterDivision(const Significant& word) {
    if (Word(word.span.code).formula != "y mod x" || !division_ || !last_ ||
        last_->index != division_->word || own_ >= 2) {
      return;
    }
    const std::optional<std::string> e =
        Example(word.span.code, Utf8(division_->y), Utf8(division_->x));
    Add(LintKind::RemainderAfterDivision, word.span.begin, word.span.end,
        LintText(LintKind::RemainderAfterDivision, KeywordUtf8(word.span.code)),
        e ? LintHint(LintKind::RemainderAfterDivision, *e) : std::string());
  }

  void Infix(const Span& word, const Span& left, const Span& right) {
    const std::string keyword(KeywordUtf8(word.code));
    std::string hint;
    if (left.kind == SpanKind::Number) {
      if (std::optional<std::string> e = Example(word.code, Utf8(left), Utf8(right))) {
        hint = LintHint(LintKind::Infix, *e);
      }
    }
    Add(LintKind::Infix, word.begin, word.end, LintText(LintKind::Infix, keyword), std::move(hint));
  }

  // 「5 を 3 から ひく」: the particles after the two numbers are those of the word's example,
  // the other way round.
  void Reversed(const Significant& first, const Significant& second, const Significant& word) {
    const OperationCode code = word.span.code;
    if (IsInterchangeable(code)) return;
    const auto [p1, p2] = ExampleParticles(code);
    if (p1.empty() || p1 == p2) return;
    if (second.particle != Utf8ToCp932(p2) || word.particle != Utf8ToCp932(p1)) return;
    const std::string y = Utf8(first.span), x = Utf8(second.span);
    std::string formula;
    for (const char c : Word(code).formula) {
      formula += c == 'y' ? y : c == 'x' ? x : std::string(1, c);
    }
    const std::optional<std::string> e = Example(code, x, y);
    Add(LintKind::Reversed, first.span.begin, word.span.end,
        LintText(LintKind::Reversed, KeywordUtf8(code), formula),
        e ? LintHint(LintKind::Reversed, *e) : std::string());
  }

  // 「3割」: 割 right behind a number and no verb ending after it.
  void Wari(std::size_t word, const Span* whole) {
    const Span& wari = *SpanAt(word);
    // Directly behind the number, or 「X の N 割」 with white space before 割.
    const Span* number = word >= 1 ? SpanAt(word - 1) : nullptr;
    if (number != nullptr && number->kind == SpanKind::Quiet && Trimmed(Of(*number)).empty() &&
        word >= 4) {
      const Span* n = SpanAt(word - 2);
      const Span* of = SpanAt(word - 3);
      const Span* x = SpanAt(word - 4);
      if (n && of && x && n->kind == SpanKind::Number && of->kind == SpanKind::Quiet &&
          Trimmed(Of(*of)) == "\x82\xcc" && x->kind == SpanKind::Number) {  // の
        number = n;
      }
    }
    if (number == nullptr || number->kind != SpanKind::Number || !number->value) return;
    const std::string_view after = text_.substr(wari.end);
    for (std::string_view ending : {"\x82\xe9", "\x82\xc1", "\x82\xe8"}) {  // る っ り
      if (after.starts_with(ending)) return;
    }
    const std::string tenth = FloatToStr(*number->value / 10);
    const std::string times =
        (whole != nullptr && whole->kind == SpanKind::Number ? Utf8(*whole) + " の " : "") + tenth +
        " 倍";
    Add(LintKind::Wari, number->begin, wari.end,
        LintText(LintKind::Wari, Utf8(*number) + "割", Utf8(*number)),
        LintHint(LintKind::Wari, times));
  }

  Found found_;
  const StopSource* stop_;
  const std::vector<LostCharacter>* lost_;  // as the conversion reported them; none: guessed
  std::size_t nextLost_ = 0;                // the first of them not yet passed
  bool passPlainRuns_;
  std::vector<std::size_t> ownLineStarts_;
  const std::vector<std::size_t>* lineStarts_;
  std::string_view text_;  // known so far
  bool whole_ = false;
  bool done_ = false;
  std::optional<SentenceReader> reader_;  // none while the reading waits for more text
  std::size_t readFrom_ = 0;              // where the reader's text begins in the whole text
  std::size_t readTo_ = 0;                // the end of the last span taken
  std::size_t restartAt_ = 0;             // the last restart point at or before it
  std::optional<Span> peeked_;            // read again after a restart, not taken yet
  Span next_;
  bool haveNext_ = false;
  bool visitPending_ = false;  // the window's last span waits for the one after it
  std::deque<HeldSpan> window_;
  std::size_t count_ = 0;
  std::size_t lostPlaces_ = 0;
  std::size_t firstLost_ = 0;
  std::string firstOriginal_;  // what the conversion lost there, if it said
  // The stack: values of this text, values in all (with those an earlier line left).
  std::size_t own_ = 0;
  std::size_t total_;
  bool stackEnded_ = false;
  std::optional<Significant> last_, beforeLast_;
  std::optional<Pending> pending_;
  std::optional<std::size_t> infixAt_;  // the reading index of the last infix word
  // The last division of two numbers: the word's reading index, y and x.
  struct Division {
    std::size_t word;
    Span y, x;
  };
  std::optional<Division> division_;
};

}  // namespace

namespace {

std::vector<Warning> WarningsOfWhole(std::string_view cp932Text, const LintContext& context,
                                     bool passPlainRuns) {
  std::vector<Warning> warnings;
  Linter linter([&](Warning w) { warnings.push_back(std::move(w)); }, context.stackDepth,
                context.stop, passPlainRuns, &context.lineStarts, context.lost);
  linter.Grow(cp932Text, true);
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.begin < b.begin; });
  return warnings;
}

}  // namespace

std::vector<Warning> FindWarnings(std::string_view cp932Text, const LintContext& context) {
  return WarningsOfWhole(cp932Text, context, true);
}

std::vector<Warning> detail::FindWarningsSpanBySpan(std::string_view cp932Text,
                                                    const LintContext& context) {
  return WarningsOfWhole(cp932Text, context, false);
}

struct WarningStream::State {
  Linter linter;
};

WarningStream::WarningStream(std::function<void(Warning)> found, std::size_t stackDepth,
                             const StopSource* stop, const std::vector<LostCharacter>* lost)
    : state_(new State{Linter(std::move(found), stackDepth, stop, true, nullptr, lost)}) {}

WarningStream::~WarningStream() = default;

void WarningStream::Grow(std::string_view text, std::span<const std::size_t> lineStarts) {
  state_->linter.AddLineStarts(lineStarts);
  state_->linter.Grow(text, false);
}

void WarningStream::Finish(std::string_view text, std::span<const std::size_t> lineStarts) {
  state_->linter.AddLineStarts(lineStarts);
  state_->linter.Grow(text, true);
}

std::size_t WarningStream::Held() const {
  return state_->linter.Held();
}

std::string_view LintKindName(LintKind kind) {
  switch (kind) {
    case LintKind::Unread:
      return "unread";
    case LintKind::Infix:
      return "infix";
    case LintKind::MinusAfterNumber:
      return "minus-after-number";
    case LintKind::Factorial:
      return "factorial";
    case LintKind::MiddleDot:
      return "middle-dot";
    case LintKind::ListComma:
      return "list-comma";
    case LintKind::Wari:
      return "wari";
    case LintKind::Reversed:
      return "reversed";
    case LintKind::NumberAfterWord:
      return "number-after-word";
    case LintKind::RemainderAfterDivision:
      return "remainder-after-division";
    case LintKind::UnclosedComment:
      return "unclosed-comment";
    case LintKind::NumberAcrossLines:
      return "number-across-lines";
    case LintKind::LostCharacter:
      return "lost-character";
    case LintKind::Encoding:
      return "encoding";
  }
  return "unread";
}

}  // namespace zanvel
