// The evaluation loop: comments, numbers, keywords, and every other character dropped.
#include "engine/evaluate.h"

#include <array>

#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"
#include "engine/internal/stack.h"
#include "engine/number.h"
#include "engine/observer.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/assert.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

constexpr std::string_view kOpenBrace = "{";
constexpr std::string_view kOpenBraceWide = "\x81\x6F";  // ｛
constexpr std::string_view kCloseBrace = "}";
constexpr std::string_view kCloseBraceWide = "\x81\x70";  // ｝
constexpr std::string_view kMinusWide = "\x81\x7C";       // －

bool StartsComment(std::string_view text) {
  return text.starts_with(kOpenBrace) || text.starts_with(kOpenBraceWide);
}

EvaluationObserver* observer = nullptr;

std::string_view Consumed(std::string_view before, std::string_view after) {
  return before.substr(0, before.size() - after.size());
}

// Tell the observer, if there is one, what a step removed (and for a keyword, its code).
void NotifyObserver(StepKind kind, std::string_view before, std::string_view after,
                    OperationCode code = 0) {
  observer->OnStep({kind, Consumed(before, after), code});
}

inline void Notify(StepKind kind, std::string_view before, std::string_view after,
                   OperationCode code = 0) {
  if (observer != nullptr) NotifyObserver(kind, before, after, code);
}

bool IsAsciiDigitOrMinus(unsigned char b) {
  return (b >= '0' && b <= '9') || b == '-';
}

// Remove the first character of a text that is not empty. TakeChar's width rule, written
// again without the view it returns: calling TakeChar here made dropped text 8 to 10 % slower.
void DropChar(std::string_view& text) {
  ZANVEL_ASSERT(!text.empty());
  text.remove_prefix(IsLeadByte(text[0]) && text.size() >= 2 ? 2 : 1);
}

// Bytes that may begin a comment or a number: "{", digits, "-", and the lead bytes of
// "｛", "－" (81) and of the full-width digits (82).
constexpr std::array<bool, 256> kMayStartCommentOrNumber = [] {
  std::array<bool, 256> may{};
  may['{'] = may['-'] = may[0x81] = may[0x82] = true;
  for (char c = '0'; c <= '9'; ++c)
    may[static_cast<unsigned char>(c)] = true;
  return may;
}();

// Whether the front character begins no comment, number or keyword, so that a pass would do
// nothing but drop it.
bool StartsNothing(std::string_view text) {
  if (IsAsciiDigitOrMinus(static_cast<unsigned char>(text[0]))) return false;
  if (kMayStartCommentOrNumber[static_cast<unsigned char>(text[0])] &&
      (StartsComment(text) || IsNumberStart(text))) {
    return false;
  }
  return !MayStartKeyword(text);
}

// One pass of the loop: a comment, then a number, a keyword or one dropped character.
void Pass(std::string_view& text) {
  if (IsAsciiDigitOrMinus(static_cast<unsigned char>(text[0]))) {
    // No comment begins here, and the number comes before any keyword.
    const std::string_view before = text;
    ReadNumber(text);
    Notify(StepKind::Number, before, text);
    return;
  }
  if (StartsNothing(text)) {
    // The common case of spaces and particles, without the steps that would find nothing.
    // Without an observer a run of such characters goes in this one pass; a bounded run, so
    // that the stop check between passes still comes often.
    constexpr int kLongestRun = 64 * 1024;
    const std::string_view before = text;
    DropChar(text);
    if (observer != nullptr) {
      NotifyObserver(StepKind::Dropped, before, text);
    } else {
      for (int n = 1; n < kLongestRun && !text.empty() && StartsNothing(text); ++n)
        DropChar(text);
    }
    return;
  }
  const std::string_view beforeComment = text;
  if (SkipComment(text)) {
    Notify(StepKind::Comment, beforeComment, text);
    // Directly behind a removed comment, another one waits for the next pass.
    if (StartsComment(text)) return;
  }
  const std::string_view before = text;
  if (IsNumberStart(text)) {
    ReadNumber(text);
    Notify(StepKind::Number, before, text);
    return;
  }
  bool matched;
  OperationCode code = 0;
  try {
    matched = MatchKeyword(text, code);
  } catch (const FloatingPointFault& fault) {
    if (observer != nullptr) {
      observer->OnFault({StepKind::Keyword, Consumed(before, text), code}, fault.Kind());
    }
    throw;
  }
  if (matched) {
    Notify(StepKind::Keyword, before, text, code);
  } else if (!text.empty()) {
    SkipChar(text);
    Notify(StepKind::Dropped, before, text);
  }
}

// Records how far the loop got when it leaves, also by an exception (a fault, a stop).
class ConsumedRecorder {
 public:
  ConsumedRecorder(const std::string_view& text, std::size_t& consumed)
      : text_(text), start_(text.data()), consumed_(consumed) {}
  ~ConsumedRecorder() { consumed_ = static_cast<std::size_t>(text_.data() - start_); }
  ConsumedRecorder(const ConsumedRecorder&) = delete;
  ConsumedRecorder& operator=(const ConsumedRecorder&) = delete;

 private:
  const std::string_view& text_;
  const char* start_;
  std::size_t& consumed_;
};

}  // namespace

void EvaluateWorkingText(std::string_view text, std::size_t& consumed) {
  FillKeywordTable();  // once here, so that the passes need no first-use test
  const ConsumedRecorder recorder(text, consumed);
  while (!text.empty() && !ErrorFlag) {
    CheckStop();
    Pass(text);
  }
}

EvaluationObserver* SetEvaluationObserver(EvaluationObserver* next) {
  EvaluationObserver* previous = observer;
  observer = next;
  return previous;
}

CalculationResult CalculationRun(const std::vector<std::string>& lines) {
  const RunOutcome outcome = RunCalculation(lines);
  if (outcome.fault) throw FloatingPointFault(*outcome.fault);
  if (outcome.stopped) throw CalculationStopped();
  return {outcome.answer, outcome.failed};
}

void EvaluateText(std::string_view source) {
  const RunScope run;
  const std::string copy(source);  // the working text is the loop's own
  std::size_t consumed = 0;
  EvaluateWorkingText(copy, consumed);
}

bool SkipComment(std::string_view& text) {
  if (!StartsComment(text)) return false;
  while (!text.empty()) {
    const std::string_view c = TakeChar(text);
    if (c == kCloseBrace || c == kCloseBraceWide) break;
  }
  return true;
}

std::string_view TakeChar(std::string_view& text) {
  ZANVEL_ASSERT(!text.empty());
  const std::size_t n = (IsLeadByte(text[0]) && text.size() >= 2) ? 2 : 1;
  const std::string_view c = text.substr(0, n);
  text.remove_prefix(n);
  return c;
}

bool IsNumberStart(std::string_view text) {
  if (text.empty()) return false;
  if (IsLeadByte(text[0])) {
    if (text.size() < 2) return false;
    const unsigned char second = static_cast<unsigned char>(text[1]);
    return (text[0] == '\x82' && second >= 0x4F && second <= 0x58) || text.starts_with(kMinusWide);
  }
  return (text[0] >= '0' && text[0] <= '9') || text[0] == '-';
}

void SkipChar(std::string_view& text) {
  if (!text.empty()) TakeChar(text);
}

}  // namespace zanvel
