// The evaluation loop: the scanner's tokens performed in order, on the stack.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"
#include "engine/internal/read_ahead.h"
#include "engine/internal/run.h"
#include "engine/internal/stack.h"
#include "engine/messages.h"
#include "engine/observer.h"
#include "engine/scanner.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/assert.h"
#include "platform/ordered_work.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

std::string_view Consumed(std::string_view before, std::string_view after) {
  return before.substr(0, before.size() - after.size());
}

// Tell the observer, if there is one, what a step removed (and for a keyword, its code).
void NotifyObserver(EvaluationObserver* observer, StepKind kind, std::string_view before,
                    std::string_view after, OperationCode code = 0) {
  observer->OnStep({kind, Consumed(before, after), code});
}

inline void Notify(StepKind kind, std::string_view before, std::string_view after,
                   OperationCode code = 0) {
  if (EvaluationObserver* observer = CurrentRun().Observer())
    NotifyObserver(observer, kind, before, after, code);
}

// Do what the token at the front of `text` says, take it from the text and tell the observer.
void Perform(const Token& token, std::string_view& text) {
  const std::string_view before = text;
  text.remove_prefix(token.size);  // a word is taken before it runs, as MatchKeyword takes it
  switch (token.kind) {
    case TokenKind::Number:
      if (!token.malformed) {
        PushValue(token.value);
      } else {
        ReportFailure(EngineMessage::MalformedNumber);
      }
      Notify(StepKind::Number, before, text);
      return;
    case TokenKind::Word: {
      EvaluationObserver* observer = CurrentRun().Observer();
      if (observer == nullptr) {
        ExecuteOperation(token.code);
        return;
      }
      try {
        ExecuteOperation(token.code);
      } catch (const FloatingPointFault& fault) {
        observer->OnFault({StepKind::Keyword, Consumed(before, text), token.code}, fault.Kind());
        throw;
      }
      NotifyObserver(observer, StepKind::Keyword, before, text, token.code);
      return;
    }
    case TokenKind::Comment:
      Notify(StepKind::Comment, before, text);
      return;
    case TokenKind::Dropped:
      Notify(StepKind::Dropped, before, text);
      return;
  }
}

// One pass of the loop: a comment, then a number, a word or one dropped character.
void Pass(std::string_view& text) {
  Token token = NextToken(text);
  if (token.kind == TokenKind::Dropped && CurrentRun().Observer() == nullptr) {
    // The common case of spaces and particles: without an observer a run of them goes in this
    // one pass; a bounded run, so that the stop check between passes still comes often.
    constexpr std::size_t kLongestRun = 64 * 1024;
    text.remove_prefix(token.size);
    text.remove_prefix(DroppedRun(text, kLongestRun - 1));
    return;
  }
  Perform(token, text);
  // Directly behind a removed comment, another one waits for the next pass.
  if (token.kind != TokenKind::Comment || text.empty()) return;
  token = NextToken(text);
  if (token.kind != TokenKind::Comment) Perform(token, text);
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
// piece's tokens (the numbers with their values and where they end, the words, the comments),
// which the loop's own thread then performs in order, stopping where the passes would stop.
// The tokens are the passes' own, since the scanner's reading depends on the text alone:
// pieces start where a reading starts afresh (RestartsAfter). Only a comment reaches
// across such a character: when one reaches a piece's end, the passes take over from its brace and
// go on alone. Flags that reading a number raises are never seen: every operation clears them
// before its own arithmetic.

// Small pieces keep the numbers read but not yet pushed few: some 5 MB at the most for the
// densest text (a number every two bytes), far less for most, within what the stack itself
// takes; a piece costs the loop a few microseconds of hand-over.
constexpr std::size_t kReadAheadFrom = 2 * 1024 * 1024;
constexpr unsigned kMostReaders = 8;

using detail::PieceOffset;

// A token of a piece other than its numbers and dropped characters, in order: a word, a
// comment, or a malformed number (nothing after it is read).
struct KeptToken {
  TokenKind kind;
  std::uint32_t numbersBefore;  // how many of the piece's numbers come before it
  PieceOffset begin, end;       // in the piece
  OperationCode code = 0;
};

struct Piece {
  std::size_t begin = 0, end = 0;  // in the text
  std::size_t joined = 0;          // its bytes once its line breaks are dropped
  bool dropped = false;            // a reader has dropped its line breaks in place
  // The numbers' tokens, by column: values, and where each begins and ends in the piece.
  std::vector<Extended> values;
  std::vector<PieceOffset> begins, ends;
  std::vector<KeptToken> kept;
};

}  // namespace

namespace detail {

namespace {

constexpr std::size_t kNoRestart = std::numeric_limits<std::size_t>::max();

bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// The first place after `from` and up to `most` right behind a character that a reading
// restarts after; kNoRestart when there is none. A byte that is no lead byte ends a character
// (it is one, or the second byte of one), so the characters are decoded from behind the first
// such byte, without a look at the text before `from`. In `lines` the CR and LF bytes are not
// there: a lead byte and the byte behind its line break are one character.
std::size_t NextRestart(std::string_view text, std::size_t from, std::size_t most, bool lines) {
  const auto absent = [&](char c) { return lines && IsLineBreak(c); };
  std::size_t at = from - 1;
  while (at < most && (IsLeadByte(text[at]) || absent(text[at])))
    ++at;
  for (++at; at < most;) {
    if (absent(text[at])) {
      ++at;
      continue;
    }
    char character[2] = {text[at++], 0};
    std::size_t n = 1;
    if (IsLeadByte(character[0])) {
      while (at < text.size() && absent(text[at]))
        ++at;
      if (at < text.size()) character[n++] = text[at++];
    }
    if (RestartsAfter(std::string_view(character, n))) return at;
  }
  return kNoRestart;
}

}  // namespace

PieceCuts CutPieces(std::string_view text, bool lines) {
  PieceCuts cuts;
  cuts.bounds.push_back(0);
  for (std::size_t at = kPieceBytes; at < text.size(); at += kPieceBytes) {
    const std::size_t cut =
        NextRestart(text, at, std::min(text.size(), at + kRestartSearch), lines);
    if (cut == kNoRestart) {
      cuts.restAlone = true;
      break;
    }
    if (cut >= text.size()) break;
    cuts.bounds.push_back(cut);
    at = cut;
  }
  cuts.bounds.push_back(text.size());
  return cuts;
}

}  // namespace detail

namespace {

// The tokens of a piece's text, read as if the text ended there: only a comment can be cut
// short by that, and then it ends at the piece's end.
void ReadPiece(std::string_view whole, Piece& piece) {
  std::size_t at = 0;
  for (std::uint32_t n = 0; at < whole.size(); ++n) {
    if ((n & 0xFFF) == 0 && CurrentRun().Stop().Requested())
      return;  // the loop stops at its next check
    const Token token = NextToken(whole.substr(at));
    const auto begin = static_cast<PieceOffset>(at);
    at += token.size;
    const auto end = static_cast<PieceOffset>(at);
    switch (token.kind) {
      case TokenKind::Dropped:
        break;
      case TokenKind::Number:
        if (token.malformed) {
          piece.kept.push_back(
              {TokenKind::Number, static_cast<std::uint32_t>(piece.values.size()), begin, end});
          return;
        }
        piece.values.push_back(token.value);
        piece.begins.push_back(begin);
        piece.ends.push_back(end);
        break;
      case TokenKind::Word:
      case TokenKind::Comment:
        piece.kept.push_back(
            {token.kind, static_cast<std::uint32_t>(piece.values.size()), begin, end, token.code});
        break;
    }
  }
}

// A text to read ahead: joined already, or (`lines`) lines with their CR and LF bytes, which
// the readers drop from their pieces in place. Only such lines are written to.
struct WorkingText {
  char* data;
  std::size_t size;
  bool lines;
};

// How far the loop got, in bytes of the joined text, when it leaves, also by an exception:
// those before the text it is in (a piece's, or the rest joined for the passes), and those of
// that text up to `text`.
struct Progress {
  std::string_view text;
  const char* base;
  std::size_t before = 0;
  std::size_t& consumed;
  ~Progress() { consumed = before + static_cast<std::size_t>(text.data() - base); }
};

bool ReadsAhead(std::size_t size) {
  EvaluationObserver* const observer = CurrentRun().Observer();
  return (observer == nullptr || observer->TakesNumberSteps()) && !ErrorFlag &&
         size >= kReadAheadFrom;
}

// The loop over a text read ahead. Each piece's tokens are performed on its own text, the
// pieces' texts joined being the whole: a reader may have dropped line breaks from it.
void EvaluateReadAhead(const WorkingText input, std::size_t& consumed) {
  const std::string_view all(input.data, input.size);
  const detail::PieceCuts cuts = detail::CutPieces(all, input.lines);
  const std::vector<std::size_t>& bounds = cuts.bounds;
  // The pieces read ahead: all but a last one that the loop reads alone.
  const std::size_t count = bounds.size() - 1 - (cuts.restAlone ? 1 : 0);
  const unsigned readers =
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostReaders);
  // A window of pieces read but not yet done, so that memory stays bounded. A slot's buffers
  // are kept from the piece it held before: new ones for every piece would be some 200 MB of
  // fresh pages for 140 MB of text.
  const std::size_t window = 2 * std::size_t{readers};
  std::vector<Piece> slots(window);
  // However the loop leaves (a message, a fault, a stop), the pieces not begun are dropped and
  // the readers waited for. A piece that no reader has begun when the loop comes to it is read
  // on the loop's thread rather than waited for: on a machine whose processors are all busy,
  // the readers may get none.
  std::optional<OrderedWork<Piece>> readAhead;
  if (count > 0) {
    readAhead.emplace(readers, [&](Piece& piece, std::size_t) {
      piece.values.clear();
      piece.begins.clear();
      piece.ends.clear();
      piece.kept.clear();
      char* const start = input.data + piece.begin;
      if (input.lines) {
        piece.joined = DropLineBreaks(start, piece.end - piece.begin);
        piece.dropped = true;
      }
      ReadPiece(std::string_view(start, piece.joined), piece);
    });
  }
  Progress progress{std::string_view(input.data, 0), input.data, 0, consumed};
  std::string_view& text = progress.text;
  std::size_t submitted = 0;
  // The passes alone from `from` on, in piece `first` or right before it, to the text's end:
  // once the readers are done, the pieces from `first` on are moved up behind `write`, each
  // without its line breaks.
  const auto passesFrom = [&](const char* from, char* write, std::size_t first) {
    readAhead.reset();
    for (std::size_t j = first; j + 1 < bounds.size(); ++j) {
      char* const start = input.data + bounds[j];
      std::size_t n = bounds[j + 1] - bounds[j];
      const Piece& slot = slots[j % window];
      if (j < submitted && slot.dropped) {
        n = slot.joined;
      } else if (input.lines) {
        n = DropLineBreaks(start, n);
      }
      if (write != start) std::memmove(write, start, n);
      write += n;
    }
    text = std::string_view(from, static_cast<std::size_t>(write - from));
    RunPasses(text);
  };
  // Reading ahead is only a way to go faster: without threads (a process limit, little address
  // space) the passes do it all.
  if (count == 0 || readAhead->Helpers() == 0) {
    passesFrom(input.data, input.data, 0);
    return;
  }
  for (std::size_t index = 0; index < count; ++index) {
    for (; submitted < count && readAhead->Pending() < window; ++submitted) {
      Piece& slot = slots[submitted % window];
      slot.begin = bounds[submitted];
      slot.end = bounds[submitted + 1];
      slot.joined = slot.end - slot.begin;
      slot.dropped = false;
      readAhead->Submit(slot);
    }
    char* const start = input.data + bounds[index];
    progress.before += static_cast<std::size_t>(text.data() - progress.base);
    progress.base = start;
    text = std::string_view(start, 0);
    Piece* taken;
    try {
      taken = &readAhead->Take();
    } catch (const std::bad_alloc&) {
      // A reader that ran out of memory for its piece: the passes go on from the piece's
      // start, with what memory there is.
      passesFrom(start, start, index);
      return;
    }
    const Piece& piece = *taken;
    const std::string_view whole(start, piece.joined);
    text = whole;
    std::size_t number = 0;
    // The observer is told what the loop did from `before` to `text`: the numbers from `from`
    // on and the characters dropped around them.
    EvaluationObserver* const observer = CurrentRun().Observer();
    const auto tell = [&](std::string_view before, std::size_t from) {
      if (observer == nullptr || before.data() == text.data()) return;
      observer->OnNumberSteps({Consumed(before, text), whole.data(), piece.values.data() + from,
                               piece.begins.data() + from, piece.ends.data() + from,
                               number - from});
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
        text = whole.substr(piece.ends[number - 1]);
        tell(was, from);
      }
    };
    // The characters up to `offset` dropped, as the passes would drop them one by one.
    const auto dropUpTo = [&](PieceOffset offset) {
      const std::string_view was = text;
      text = whole.substr(offset);
      tell(was, number);
    };
    for (const KeptToken& kept : piece.kept) {
      pushUpTo(kept.numbersBefore);
      CheckStop();
      dropUpTo(kept.begin);
      if (kept.kind == TokenKind::Comment && kept.end == whole.size() &&
          index + 2 < bounds.size()) {
        // A comment that may go on past the piece, into pieces that were read as if they began
        // outside it: the passes alone go on from its brace to the text's end.
        passesFrom(text.data(), start + whole.size(), index + 1);
        return;
      }
      Token token;
      token.kind = kept.kind;
      token.size = kept.end - kept.begin;
      token.code = kept.code;
      token.malformed = kept.kind == TokenKind::Number;  // the only number kept
      Perform(token, text);
      if (ErrorFlag) return;
    }
    pushUpTo(piece.values.size());
    // A reader stops early only when a stop is asked for: the rest of its piece is unread.
    CheckStop();
    dropUpTo(static_cast<PieceOffset>(whole.size()));
  }
  if (cuts.restAlone && !ErrorFlag) {
    char* const start = input.data + bounds[count];
    progress.before += static_cast<std::size_t>(text.data() - progress.base);
    progress.base = start;
    text = std::string_view(start, 0);
    passesFrom(start, start, count);
  }
}

}  // namespace

void EvaluateWorkingText(std::string_view text, std::size_t& consumed) {
  if (ReadsAhead(text.size())) {
    // A joined text is never written to.
    EvaluateReadAhead({const_cast<char*>(text.data()), text.size(), false}, consumed);
    return;
  }
  const ConsumedRecorder recorder(text, consumed);
  RunPasses(text);
}

void EvaluateWorkingLines(char* text, std::size_t size, std::size_t& consumed) {
  if (ReadsAhead(size)) {
    EvaluateReadAhead({text, size, true}, consumed);
    return;
  }
  EvaluateWorkingText(std::string_view(text, DropLineBreaks(text, size)), consumed);
}

}  // namespace zanvel
