// The evaluation loop: comments, numbers, keywords, and every other character dropped.
#include "engine/evaluate.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"
#include "engine/internal/stack.h"
#include "engine/messages.h"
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

// Remove the first character of a text that is not empty, without the view TakeChar returns:
// calling TakeChar here made dropped text 8 to 10 % slower.
void DropChar(std::string_view& text) {
  ZANVEL_ASSERT(!text.empty());
  text.remove_prefix(CharLength(text));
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

// The passes over the text, until it is used up or a failure is flagged.
void RunPasses(std::string_view& text) {
  while (!text.empty() && !ErrorFlag) {
    CheckStop();
    Pass(text);
  }
}

// ---- Reading ahead ----
//
// A large text is read by several threads ahead of the loop: each takes a piece of the text
// and does what the passes would do there, except what touches the stack. It reads the
// numbers (their values and where they end) and finds the operation words, which the loop's
// own thread then pushes and performs in order, stopping where the passes would stop. The
// numbers and words found are the passes' own, since a pass's reading depends on the text
// alone: pieces start where a pass would start afresh, just behind a byte that no number,
// word or CP932 character continues past (a space or a control byte: it is never a trail byte,
// and no keyword or number holds one). Only a comment reaches across such a byte: at a brace
// the passes take over, and when a comment takes them into the next piece, they go on alone. Flags
// that reading a number raises are never seen: every operation clears them before its own
// arithmetic.

// Small pieces keep the numbers read but not yet pushed few: some 5 MB at the most for the
// densest text (a number every two bytes), far less for most, within what the stack itself
// takes; a piece costs the loop a few microseconds of hand-over.
constexpr std::size_t kPieceBytes = 32 * 1024;
constexpr std::size_t kReadAheadFrom = 2 * 1024 * 1024;
constexpr unsigned kMostReaders = 8;

// What a piece holds besides its numbers, in order: an operation word, a malformed number
// (the loop stops there) or a place where the passes themselves take over to the piece's end
// (what reading ahead does not do, a comment's brace).
struct Landmark {
  enum Kind : std::uint8_t { Word, Malformed, Passes } kind;
  std::uint32_t numbersBefore;  // how many of the piece's numbers come before it
  std::uint32_t begin, end;     // in the piece
  OperationCode code = 0;
};

struct Piece {
  std::size_t begin = 0, end = 0;  // in the text
  std::vector<Extended> values;
  std::vector<std::uint32_t> begins, ends;  // where each number begins and ends, in the piece
  std::vector<Landmark> landmarks;
  std::exception_ptr failure;
};

// The pieces' bounds: about kPieceBytes apart, each just behind a byte below 0x21.
std::vector<std::size_t> PieceBounds(std::string_view text) {
  std::vector<std::size_t> bounds{0};
  for (std::size_t at = kPieceBytes; at < text.size(); at += kPieceBytes) {
    std::size_t cut = at;
    while (cut < text.size() && static_cast<unsigned char>(text[cut - 1]) > 0x20)
      ++cut;
    if (cut >= text.size()) break;
    if (cut > bounds.back()) bounds.push_back(cut);
    at = cut;
  }
  bounds.push_back(text.size());
  return bounds;
}

// What the passes would do in text[piece.begin, piece.end), without the stack.
void ReadPiece(std::string_view text, Piece& piece) {
  const std::string_view whole = text.substr(piece.begin, piece.end - piece.begin);
  std::string_view rest = whole;
  const auto offset = [&](std::string_view at) {
    return static_cast<std::uint32_t>(at.data() - whole.data());
  };
  const auto landmark = [&](Landmark::Kind kind, std::string_view begin, std::string_view end,
                            OperationCode code = 0) {
    piece.landmarks.push_back(
        {kind, static_cast<std::uint32_t>(piece.values.size()), offset(begin), offset(end), code});
  };
  for (std::uint32_t n = 0; !rest.empty(); ++n) {
    if ((n & 0xFFF) == 0 && detail::currentStop->Requested())
      return;  // the loop stops at its next check
    const auto first = static_cast<unsigned char>(rest[0]);
    if (!IsAsciiDigitOrMinus(first) && StartsNothing(rest)) {
      do {
        DropChar(rest);
      } while (!rest.empty() && StartsNothing(rest));
      continue;
    }
    if (IsAsciiDigitOrMinus(first) || (!StartsComment(rest) && IsNumberStart(rest))) {
      const std::string_view before = rest;
      const std::optional<Extended> value = ReadNumberValue(rest);
      if (!value) {
        landmark(Landmark::Malformed, before, rest);
        return;  // nothing after it is read
      }
      piece.values.push_back(*value);
      piece.begins.push_back(offset(before));
      piece.ends.push_back(offset(rest));
      continue;
    }
    if (StartsComment(rest)) {
      landmark(Landmark::Passes, rest, rest);
      return;
    }
    if (const OperationCode code = FindKeyword(rest); code != 0) {
      const std::string_view before = rest;
      rest.remove_prefix(KeywordCp932(code).size());
      landmark(Landmark::Word, before, rest, code);
      continue;
    }
    SkipChar(rest);
  }
}

// The loop over a text read ahead: `text` follows the loop as the passes would move it.
void EvaluateReadAhead(std::string_view& text) {
  const std::string_view all = text;
  const std::vector<std::size_t> bounds = PieceBounds(all);
  const std::size_t count = bounds.size() - 1;
  const unsigned readers =
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostReaders);
  // A window of pieces read but not yet done, so that memory stays bounded.
  const std::size_t window = 2 * std::size_t{readers};
  std::vector<Piece> slots(window);
  std::vector<char> ready(window, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t done = 0;  // pieces the loop has finished
  std::size_t next = 0;  // the next piece to read
  bool abandoned = false;

  // Read piece `index` into its slot and say so.
  const auto readInto = [&](std::size_t index) {
    // The slot's buffers are kept from the piece it held before: new ones for every piece
    // would be some 200 MB of fresh pages for 140 MB of text.
    Piece& piece = slots[index % window];
    piece.begin = bounds[index];
    piece.end = bounds[index + 1];
    piece.values.clear();
    piece.begins.clear();
    piece.ends.clear();
    piece.landmarks.clear();
    piece.failure = nullptr;
    try {
      ReadPiece(all, piece);
    } catch (...) {
      piece.failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex);
      ready[index % window] = 1;
    }
    changed.notify_all();
  };
  std::vector<std::thread> threads;
  const auto reader = [&] {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return abandoned || next >= count || next < done + window; });
        if (abandoned || next >= count) return;
        index = next++;
      }
      readInto(index);
    }
  };
  // However the loop leaves (a message, a fault, a stop), the readers are told and waited for.
  struct Joiner {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& abandoned;
    ~Joiner() {
      {
        const std::lock_guard lock(mutex);
        abandoned = true;
      }
      changed.notify_all();
      for (std::thread& thread : threads)
        thread.join();
    }
  } joiner{threads, mutex, changed, abandoned};
  // Reading ahead is only a way to go faster: without threads (a process limit, little address
  // space) the passes do it all.
  for (unsigned i = 0; i < readers; ++i) {
    try {
      threads.emplace_back(reader);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads.empty()) {
    RunPasses(text);
    return;
  }

  for (std::size_t index = 0; index < count; ++index) {
    // A piece that no reader has begun is read here rather than waited for: on a machine whose
    // processors are all busy, the readers may get none.
    bool readHere = false;
    {
      std::unique_lock lock(mutex);
      if (ready[index % window] == 0 && next == index) {
        ++next;
        readHere = true;
      }
    }
    if (readHere) readInto(index);
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return ready[index % window] != 0; });
    }
    Piece& piece = slots[index % window];
    if (piece.failure) {
      // A reader that ran out of memory for its piece: the passes go on from the piece's
      // start, with what memory there is.
      try {
        std::rethrow_exception(piece.failure);
      } catch (const std::bad_alloc&) {
        text = all.substr(piece.begin);
        RunPasses(text);
        return;
      }
    }
    const std::string_view whole = all.substr(piece.begin, piece.end - piece.begin);
    const auto at = [&](std::uint32_t offset) { return all.substr(piece.begin + offset); };
    std::size_t number = 0;
    // The observer is told what the loop did from `before` to `text`: the numbers from `from`
    // on and the characters dropped around them.
    const auto tell = [&](std::string_view before, std::size_t from) {
      if (observer == nullptr || before.data() == text.data()) return;
      observer->OnNumberRun({Consumed(before, text), whole.data(), piece.values.data() + from,
                             piece.begins.data() + from, piece.ends.data() + from, number - from});
    };
    // The numbers up to `before`, a block at a time, with a stop check between blocks; a stop
    // leaves the text where the last block pushed ends.
    const auto pushUpTo = [&](std::size_t before) {
      constexpr std::size_t kBlock = 4096;
      while (number < before) {
        CheckStop();
        const std::size_t n = std::min(kBlock, before - number);
        PushValues(piece.values.data() + number, n);
        const std::string_view was = text;
        const std::size_t from = number;
        number += n;
        text = at(piece.ends[number - 1]);
        tell(was, from);
      }
    };
    // The characters up to `offset` dropped, as the passes would drop them one by one.
    const auto dropUpTo = [&](std::uint32_t offset) {
      const std::string_view was = text;
      text = at(offset);
      tell(was, number);
    };
    bool readToTheEnd = true;
    for (const Landmark& mark : piece.landmarks) {
      pushUpTo(mark.numbersBefore);
      CheckStop();
      dropUpTo(mark.begin);
      const std::string_view before = text;
      if (mark.kind == Landmark::Word) {
        text = at(mark.end);  // the word is taken before it runs, as MatchKeyword takes it
        if (observer == nullptr) {
          ExecuteOperation(mark.code);
        } else {
          try {
            ExecuteOperation(mark.code);
          } catch (const FloatingPointFault& fault) {
            observer->OnFault({StepKind::Keyword, Consumed(before, text), mark.code}, fault.Kind());
            throw;
          }
          NotifyObserver(StepKind::Keyword, before, text, mark.code);
        }
        if (ErrorFlag) return;
      } else if (mark.kind == Landmark::Malformed) {
        text = at(mark.end);
        ReportFailure(EngineMessage::MalformedNumber);
        Notify(StepKind::Number, before, text);
        return;
      } else {
        // The passes themselves, from here to the piece's end. A comment may take them past
        // it, into pieces that were read as if they began outside it: then the passes alone
        // go on to the text's end.
        const char* const end = whole.data() + whole.size();
        while (text.data() < end && !text.empty() && !ErrorFlag) {
          CheckStop();
          Pass(text);
        }
        if (ErrorFlag) return;
        if (text.data() > end) {
          RunPasses(text);
          return;
        }
        readToTheEnd = false;
      }
    }
    if (readToTheEnd) {
      pushUpTo(piece.values.size());
      // A reader stops early only when a stop is asked for: the rest of its piece is unread.
      CheckStop();
      dropUpTo(static_cast<std::uint32_t>(whole.size()));
    }
    {
      const std::lock_guard lock(mutex);
      ready[index % window] = 0;
      ++done;
    }
    changed.notify_all();
  }
}

}  // namespace

void EvaluateWorkingText(std::string_view text, std::size_t& consumed) {
  const ConsumedRecorder recorder(text, consumed);
  if ((observer == nullptr || observer->TakesNumberRuns()) && !ErrorFlag &&
      text.size() >= kReadAheadFrom) {
    EvaluateReadAhead(text);
  } else {
    RunPasses(text);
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
  const std::size_t n = CharLength(text);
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
