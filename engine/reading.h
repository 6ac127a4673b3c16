// What the evaluation loop reads in a sentence text, found with the loop's own steps (comment,
// number, keyword, dropped character) but without performing anything: no stack, no message,
// no floating-point fault. For showing a reader what will be read, and what will not.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keywords.h"
#include "platform/extended.h"

namespace zanvel {

enum class SpanKind {
  Comment,  // a brace comment, braces included
  Number,   // what the number reader takes, sign and exponent included
  Word,     // an operation word
  Quiet,    // dropped text a sentence normally holds: white space, particles, punctuation, and
            // the usual ending of a verb directly behind it (the て of かけて)
  Unread,   // any other dropped text
};

// A stretch of the text that the loop takes in one way. Quiet text is one span however long;
// unread text is split where the kind of character changes (kana, kanji, letters, a symbol),
// so that each part can have a hint of its own.
struct Span {
  SpanKind kind = SpanKind::Quiet;
  std::size_t begin = 0;  // CP932 byte offsets into the text read
  std::size_t end = 0;
  std::optional<Extended> value;  // a number's value, sign applied; none for a malformed number
  OperationCode code = 0;         // a word's operation
  // What to write instead, in short Japanese (UTF-8): for unread text, and for a number that
  // is probably meant as a subtraction. Often empty.
  std::string hint;
};

// Reads a CP932 text span by span from its start, in constant memory.
class SentenceReader {
 public:
  // The text must stay unchanged while the reader reads it.
  explicit SentenceReader(std::string_view cp932Text);
  ~SentenceReader();
  SentenceReader(const SentenceReader&) = delete;
  SentenceReader& operator=(const SentenceReader&) = delete;

  // The next span in the order of the text; false after the last one. The spans cover the
  // text without gaps.
  bool Next(Span& span);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What one whole CP932 character tells a reader that reads spans from the middle of a text.
struct CharacterRole {
  bool opensComment = false;   // where a token begins, it opens a brace comment
  bool closesComment = false;  // inside a comment, it ends it
  // Outside a comment, the spans read from right behind it are those read from the start: it
  // is quiet, a span of its own, and no number or word holds it.
  bool restarts = false;
};
CharacterRole RoleOf(std::string_view cp932Character);

// The whole reading at once.
std::vector<Span> ReadSentence(std::string_view cp932Text);

// "comment", "number", "word", "quiet", "unread".
std::string_view SpanKindName(SpanKind kind);

}  // namespace zanvel
