// Warnings about a sentence: found on the sentence reader's spans and a count of the values on
// the stack, without evaluating anything.
#include "engine/lints.h"

#include <algorithm>
#include <optional>

#include "engine/internal/hints.h"
#include "engine/keywords.h"
#include "engine/reading.h"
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

bool IsDigitCode(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 0x824F && c <= 0x8258);
}

bool IsCommaCode(unsigned c) {
  return c == ',' || c == 0x8143 || c == 0x8141;  // ， 、
}

bool IsSignCode(unsigned c) {
  return c == '-' || c == 0x817C;  // －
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
  for (std::size_t i = 0; i < number.size(); i += LengthAt(number, i)) {
    const unsigned c = CodeAt(number, i);
    if (IsDigitCode(c)) {
      ++groups.back();
    } else if (IsCommaCode(c)) {
      groups.push_back(0);
    } else if (!IsSignCode(c)) {
      break;  // the point or the exponent: the groups are behind
    }
  }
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
    const unsigned c = CodeAt(number, i);
    if (i == 0 && dropSign && IsSignCode(c)) continue;
    if (IsCommaCode(c)) {
      out += ' ';
    } else {
      out += Cp932ToUtf8(number.substr(i, LengthAt(number, i)));
    }
  }
  return out;
}

class Linter {
 public:
  Linter(std::string_view text, const LintContext& context)
      : text_(text), context_(context), spans_(ReadSentence(text)) {}

  std::vector<Warning> Run() {
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const Span& s = spans_[i];
      switch (s.kind) {
        case SpanKind::Unread:
          Add(LintKind::Unread, s.begin, s.end, LintText(LintKind::Unread), s.hint);
          break;
        case SpanKind::Comment:
          Comment(s);
          break;
        case SpanKind::Number:
          Number(i);
          break;
        case SpanKind::Quiet:
          Quiet(i);
          break;
        case SpanKind::Word:
          break;
      }
    }
    Stack();
    if (lostPlaces_ >= kLostForEncoding) {
      Add(LintKind::Encoding, firstLost_, firstLost_ + 1, LintText(LintKind::Encoding),
          LintHint(LintKind::Encoding));
    }
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Warning& a, const Warning& b) { return a.begin < b.begin; });
    return std::move(warnings_);
  }

 private:
  std::string_view Of(const Span& s) const { return text_.substr(s.begin, s.end - s.begin); }
  std::string Utf8(const Span& s) const { return Cp932ToUtf8(Of(s)); }

  void Add(LintKind kind, std::size_t begin, std::size_t end, std::string text, std::string hint) {
    warnings_.push_back({kind, begin, end, std::move(text), std::move(hint)});
  }

  const Span* At(std::size_t i) const { return i < spans_.size() ? &spans_[i] : nullptr; }
  const Span* Before(std::size_t i) const { return i > 0 ? &spans_[i - 1] : nullptr; }

  void Comment(const Span& s) {
    const std::string_view c = Of(s);
    if (c.ends_with("}") || c.ends_with("\x81\x70")) return;  // ｝
    Add(LintKind::UnclosedComment, s.begin, s.begin + LengthAt(c, 0),
        LintText(LintKind::UnclosedComment), LintHint(LintKind::UnclosedComment));
  }

  void Number(std::size_t i) {
    const Span& s = spans_[i];
    const std::string_view n = Of(s);
    const Span* before = Before(i);
    const bool afterNumber =
        before != nullptr && before->kind == SpanKind::Number && before->end == s.begin;
    if (!s.value) {
      // Malformed: the message says so; the hint says what was meant (「10 - 3」).
      if (!s.hint.empty()) Add(LintKind::MinusAfterNumber, s.begin, s.end, s.hint, "");
    } else if (afterNumber && IsSignCode(CodeAt(n, 0))) {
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
    for (const std::size_t start : context_.lineStarts) {
      if (start > s.begin && start < s.end && s.value) {
        Add(LintKind::NumberAcrossLines, s.begin, s.end,
            LintText(LintKind::NumberAcrossLines, FloatToStr(*s.value)),
            LintHint(LintKind::NumberAcrossLines));
        break;
      }
    }
  }

  bool EndsLine(std::size_t offset) const {
    return offset == text_.size() ||
           std::find(context_.lineStarts.begin(), context_.lineStarts.end(), offset) !=
               context_.lineStarts.end();
  }

  void Quiet(std::size_t i) {
    const Span& s = spans_[i];
    const std::string_view q = Of(s);
    const Span* before = Before(i);
    const Span* after = At(i + 1);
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
      if (c == kUnmappable && previous != static_cast<unsigned char>(kUnmappable)) {
        LostRun(q, at, s.begin);
      }
      previous = c;
    }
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
    Add(LintKind::LostCharacter, base + at, base + end, LintText(LintKind::LostCharacter), "");
    if (lostPlaces_++ == 0) firstLost_ = base + at;
  }

  // The run's stack, value by value, as the words take and give: where a two-operand word has
  // too few values of its own sentence, or the answer is a number that follows the last word.
  void Stack() {
    std::vector<std::size_t> sig;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const SpanKind k = spans_[i].kind;
      if (k == SpanKind::Number || k == SpanKind::Word) sig.push_back(i);
    }
    std::size_t own = 0;  // values of this text
    std::size_t total = context_.stackDepth;
    std::optional<std::size_t> infixAt;  // the span index of the last infix word
    for (std::size_t k = 0; k < sig.size(); ++k) {
      const Span& s = spans_[sig[k]];
      if (s.kind == SpanKind::Number) {
        if (!s.value) return;  // a malformed number ends the run
        ++own;
        ++total;
        continue;
      }
      const Span* next = k + 1 < sig.size() ? &spans_[sig[k + 1]] : nullptr;
      const Span* prev = k > 0 ? &spans_[sig[k - 1]] : nullptr;
      const bool nextIsNumber = next != nullptr && next->kind == SpanKind::Number;
      switch (Word(s.code).takes) {
        case Takes::Nothing:
          ++own;
          ++total;
          break;
        case Takes::Top:
          if (total == 0) {
            own = total = 0;
          } else if (s.code == kDuplicate) {
            own = std::max<std::size_t>(own, 1) + 1;
            ++total;
          } else if (s.code == kDrop) {
            own = own > 0 ? own - 1 : 0;
            --total;
          } else {
            own = std::max<std::size_t>(own, 1);
          }
          break;
        case Takes::TopTwo:
          if (own == 1 && nextIsNumber) {
            Infix(s, *prev, *next);
            infixAt = sig[k];
          } else if (k >= 2 && prev->kind == SpanKind::Number &&
                     spans_[sig[k - 2]].kind == SpanKind::Number) {
            Reversed(sig[k - 2], sig[k - 1], sig[k]);
          }
          if (s.code == kWari) Wari(sig[k], k >= 2 ? &spans_[sig[k - 2]] : nullptr);
          if (total >= 2) {
            own = own >= 2 ? own - 1 : 1;
            --total;
          } else {
            own = total = 0;
          }
          break;
        case Takes::WholeStack:
          own = total = 1;
          break;
        case Takes::Clear:
          own = total = 0;
          break;
      }
    }
    // A number after the last word: it is the answer, the word's result beneath it.
    if (sig.size() >= 2) {
      const Span& last = spans_[sig.back()];
      const Span& word = spans_[sig[sig.size() - 2]];
      if (last.kind == SpanKind::Number && last.value && word.kind == SpanKind::Word &&
          Word(word.code).takes != Takes::Clear && word.code != kDrop &&
          infixAt != sig[sig.size() - 2] && own >= 2) {
        Add(LintKind::NumberAfterWord, last.begin, last.end,
            LintText(LintKind::NumberAfterWord, Utf8(last)),
            LintHint(LintKind::NumberAfterWord, Utf8(last)));
      }
    }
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
  void Reversed(std::size_t first, std::size_t second, std::size_t word) {
    const OperationCode code = spans_[word].code;
    if (IsInterchangeable(code)) return;
    const auto [p1, p2] = ExampleParticles(code);
    if (p1.empty() || p1 == p2) return;
    const auto particle = [&](std::size_t from, std::size_t to) -> std::optional<std::string> {
      if (to != from + 2 || spans_[from + 1].kind != SpanKind::Quiet) return std::nullopt;
      return Cp932ToUtf8(Trimmed(Of(spans_[from + 1])));
    };
    const std::optional<std::string> u1 = particle(first, second);
    const std::optional<std::string> u2 = particle(second, word);
    if (u1 != p2 || u2 != p1) return;
    const std::string y = Utf8(spans_[first]), x = Utf8(spans_[second]);
    std::string formula;
    for (const char c : Word(code).formula) {
      formula += c == 'y' ? y : c == 'x' ? x : std::string(1, c);
    }
    const std::optional<std::string> e = Example(code, x, y);
    Add(LintKind::Reversed, spans_[first].begin, spans_[word].end,
        LintText(LintKind::Reversed, KeywordUtf8(code), formula),
        e ? LintHint(LintKind::Reversed, *e) : std::string());
  }

  // 「3割」: 割 right behind a number and no verb ending after it.
  void Wari(std::size_t word, const Span* whole) {
    // Directly behind the number, or 「X の N 割」 with white space before 割.
    const Span* number = Before(word);
    if (number != nullptr && number->kind == SpanKind::Quiet && Trimmed(Of(*number)).empty() &&
        word >= 4 && spans_[word - 2].kind == SpanKind::Number &&
        spans_[word - 3].kind == SpanKind::Quiet &&
        Trimmed(Of(spans_[word - 3])) == "\x82\xcc" &&  // の
        spans_[word - 4].kind == SpanKind::Number) {
      number = &spans_[word - 2];
    }
    if (number == nullptr || number->kind != SpanKind::Number || !number->value) return;
    const std::string_view after = text_.substr(spans_[word].end);
    for (std::string_view ending : {"\x82\xe9", "\x82\xc1", "\x82\xe8"}) {  // る っ り
      if (after.starts_with(ending)) return;
    }
    const std::string tenth = FloatToStr(*number->value / 10);
    const std::string times =
        (whole != nullptr && whole->kind == SpanKind::Number ? Utf8(*whole) + " の " : "") + tenth +
        " 倍";
    Add(LintKind::Wari, number->begin, spans_[word].end,
        LintText(LintKind::Wari, Utf8(*number) + "割", Utf8(*number)),
        LintHint(LintKind::Wari, times));
  }

  std::string_view text_;
  const LintContext& context_;
  std::vector<Span> spans_;
  std::vector<Warning> warnings_;
  std::size_t lostPlaces_ = 0;
  std::size_t firstLost_ = 0;
};

}  // namespace

std::vector<Warning> FindWarnings(std::string_view cp932Text, const LintContext& context) {
  return Linter(cp932Text, context).Run();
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
