// The sentence reader: the scanner's tokens, and dropped text grouped into quiet and unread
// spans.
#include "engine/reading.h"

#include <deque>
#include <utility>

#include "engine/internal/hints.h"
#include "engine/observer.h"
#include "engine/scanner.h"

namespace zanvel {

namespace {

// A step of the loop with where it stands in the text (EvaluationStep has its bytes instead)
// and a number's value.
struct PlacedStep {
  StepKind kind;
  std::size_t begin, end;
  std::optional<Extended> value;
  OperationCode code = 0;
};

// The scanner's next token at the front of `rest`, as a step of the loop.
PlacedStep TakePlacedStep(std::string_view all, std::string_view& rest) {
  const std::size_t begin = all.size() - rest.size();
  const Token token = NextToken(rest);
  rest.remove_prefix(token.size);
  StepKind kind = StepKind::Dropped;
  switch (token.kind) {
    case TokenKind::Comment:
      kind = StepKind::Comment;
      break;
    case TokenKind::Number:
      kind = StepKind::Number;
      break;
    case TokenKind::Word:
      kind = StepKind::Keyword;
      break;
    case TokenKind::Dropped:
      break;
  }
  return {kind, begin, begin + token.size, token.Value(), token.code};
}

bool Mergeable(const Span& a, const Span& b) {
  if (a.kind != b.kind || a.end != b.begin) return false;
  return a.kind == SpanKind::Quiet ||
         (a.kind == SpanKind::Unread && a.hint.empty() && b.hint.empty());
}

}  // namespace

struct SentenceReader::State {
  std::string_view all;
  std::string_view rest;
  std::deque<Span> ready;  // spans found; only the last may still grow
  bool done = false;

  // The group of dropped text being gathered.
  bool groupOpen = false;
  std::size_t groupBegin = 0;
  std::size_t groupEnd = 0;
  CharClass groupKind = CharClass::Other;

  // The last step that was no dropped character.
  StepKind lastKind = StepKind::Dropped;
  std::size_t lastEnd = 0;
  OperationCode lastCode = 0;

  void Emit(Span span) {
    if (!ready.empty() && Mergeable(ready.back(), span)) {
      ready.back().end = span.end;
      return;
    }
    ready.push_back(std::move(span));
  }

  void CloseGroup(bool beforeNumber) {
    if (!groupOpen) return;
    groupOpen = false;
    DroppedGroup group;
    group.text = all.substr(groupBegin, groupEnd - groupBegin);
    group.kind = groupKind;
    const bool adjacent = lastEnd == groupBegin && groupBegin > 0;
    if (adjacent && lastKind == StepKind::Keyword) group.afterWord = lastCode;
    group.afterNumber = adjacent && lastKind == StepKind::Number;
    group.beforeNumber = beforeNumber;
    group.afterValue = lastKind == StepKind::Number || lastKind == StepKind::Keyword;
    DroppedGroupReading reading = ReadDroppedGroup(group);
    for (int i = 0; i < reading.count; ++i) {
      DroppedGroupPart& part = reading.parts[i];
      Span span;
      span.kind = part.quiet ? SpanKind::Quiet : SpanKind::Unread;
      span.begin = groupBegin + part.begin;
      span.end = groupBegin + part.end;
      span.hint = std::move(part.hint);
      Emit(std::move(span));
    }
  }

  void Dropped(const PlacedStep& step) {
    const CharClass kind = ClassOf(all.substr(step.begin, step.end - step.begin));
    const bool grows =
        kind != CharClass::Space && kind != CharClass::Punctuation && kind != CharClass::Other;
    if (groupOpen && grows && kind == groupKind) {
      groupEnd = step.end;
      return;
    }
    CloseGroup(false);
    groupOpen = true;
    groupBegin = step.begin;
    groupEnd = step.end;
    groupKind = kind;
  }

  // One step of the loop, or the end of the text.
  void Advance() {
    if (rest.empty()) {
      CloseGroup(false);
      done = true;
      return;
    }
    PlacedStep step = TakePlacedStep(all, rest);
    if (step.kind == StepKind::Dropped) {
      Dropped(step);
      return;
    }
    CloseGroup(step.kind == StepKind::Number && groupEnd == step.begin);
    Span span;
    span.begin = step.begin;
    span.end = step.end;
    switch (step.kind) {
      case StepKind::Comment:
        span.kind = SpanKind::Comment;
        break;
      case StepKind::Number: {
        span.kind = SpanKind::Number;
        span.value = step.value;
        const bool afterNumber = lastKind == StepKind::Number && lastEnd == step.begin;
        span.hint =
            NumberHint(all.substr(step.begin, step.end - step.begin), !step.value, afterNumber);
        break;
      }
      case StepKind::Keyword:
        span.kind = SpanKind::Word;
        span.code = step.code;
        break;
      case StepKind::Dropped:
        break;
    }
    Emit(std::move(span));
    lastKind = step.kind;
    lastEnd = step.end;
    lastCode = step.code;
  }
};

SentenceReader::SentenceReader(std::string_view cp932Text) : state_(std::make_unique<State>()) {
  state_->all = cp932Text;
  state_->rest = cp932Text;
}

SentenceReader::~SentenceReader() = default;

bool SentenceReader::Next(Span& span) {
  State& s = *state_;
  // The front span is final once another one follows it.
  while (!s.done && s.ready.size() < 2)
    s.Advance();
  if (s.ready.empty()) return false;
  span = std::move(s.ready.front());
  s.ready.pop_front();
  return true;
}

std::vector<Span> ReadSentence(std::string_view cp932Text) {
  std::vector<Span> spans;
  SentenceReader reader(cp932Text);
  for (Span span; reader.Next(span);)
    spans.push_back(std::move(span));
  return spans;
}

CharacterRole RoleOf(std::string_view cp932Character) {
  CharacterRole role;
  role.opensComment = OpensComment(cp932Character);
  role.closesComment = ClosesComment(cp932Character);
  if (RestartsAfter(cp932Character)) {
    // Only a group of quiet text that never grows: the spans behind it do not depend on it.
    const CharClass kind = ClassOf(cp932Character);
    role.restarts = kind == CharClass::Space || kind == CharClass::Punctuation;
  }
  return role;
}

std::string_view SpanKindName(SpanKind kind) {
  switch (kind) {
    case SpanKind::Comment:
      return "comment";
    case SpanKind::Number:
      return "number";
    case SpanKind::Word:
      return "word";
    case SpanKind::Quiet:
      return "quiet";
    case SpanKind::Unread:
      return "unread";
  }
  return "unread";
}

}  // namespace zanvel
