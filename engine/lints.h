// Warnings about a sentence text: what the evaluation loop drops unread, and readings that are
// legal but probably mean something else (「5 たす 2」, 「10-3」, 「3、4、5」). Found on the
// sentence reader's spans, without running anything; a warning never changes a result.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zanvel {

class StopSource;
struct LostCharacter;

enum class LintKind {
  Unread,                  // text the loop drops that a sentence does not normally hold
  Infix,                   // a two-operand word written between its numbers (「5 たす 2」)
  MinusAfterNumber,        // 「10-3」: a negative number directly behind another number
  Factorial,               // 「5!」: the mark is dropped
  MiddleDot,               // 「3・4」: the mark is dropped, the numbers stay apart
  ListComma,               // 「3、4、5」: one number, its commas digit-group separators
  Wari,                    // 「3割」: a division by 3, not three tenths
  Reversed,                // 「5 を 3 から ひく」: the particles name the other order
  NumberAfterWord,         // 「たすと 8」: a number after the last word becomes the answer
  RemainderAfterDivision,  // 「7 を 2 で 割った 余り」: the division leaves one value
  UnclosedComment,         // 「{」 without its 「}」: the rest of the text is a comment
  NumberAcrossLines,       // a number ending one line runs into the number beginning the next
  LostCharacter,           // "?", where the conversion put it for a character CP932 lacks
  Encoding,                // many lost characters: the text was probably read in the wrong set
};

struct Warning {
  LintKind kind = LintKind::Unread;
  std::size_t begin = 0;  // CP932 byte offsets into the text read
  std::size_t end = 0;
  std::string text;  // what is wrong, short Japanese (UTF-8)
  std::string hint;  // what to write instead (UTF-8); may be empty
  // What stood in the text before it was converted, where that differs (the characters lost
  // at a LostCharacter, UTF-8 or the invalid bytes); else empty.
  std::string original;
};

// What the text does not show by itself.
struct LintContext {
  // Byte offsets of the text where a line begins, after the first line, ascending: the lines
  // were joined there with nothing between them.
  std::vector<std::size_t> lineStarts;
  // How many values a session's earlier lines left on the stack.
  std::size_t stackDepth = 0;
  // A source whose request ends the search by CalculationStopped, as it ends a calculation:
  // for a caller that times or interrupts the search with it; none: nothing stops it.
  const StopSource* stop = nullptr;
  // Where the conversion to CP932 lost characters, as it reported them (platform/cp932.h), in
  // offsets of the text read, ascending; none: the text was not converted so, and a "?" that
  // does not end a sentence is taken for a lost character.
  const std::vector<LostCharacter>* lost = nullptr;
};

// Every warning for the CP932 text, in the order of the text. Empty when everything is read
// as a newcomer most likely means it.
std::vector<Warning> FindWarnings(std::string_view cp932Text, const LintContext& context = {});

// The warnings of a text that arrives from its start (a large input, its lines joined as they
// are read), found as it grows, in memory that does not grow with it: a few spans are held.
// The same warnings as FindWarnings over the whole text, each handed to `found` once it is
// certain; they come in the order of the text but for a few spans.
class WarningStream {
 public:
  // `stackDepth`, `stop` and `lost` as in LintContext (`lost` in offsets of the whole text).
  explicit WarningStream(std::function<void(Warning)> found, std::size_t stackDepth = 0,
                         const StopSource* stop = nullptr,
                         const std::vector<LostCharacter>* lost = nullptr);
  ~WarningStream();
  WarningStream(const WarningStream&) = delete;
  WarningStream& operator=(const WarningStream&) = delete;

  // More of the text: `text` is all of it so far, its earlier part unchanged (it may have
  // moved); `lineStarts`, where lines were joined in the part that is new, ascending.
  void Grow(std::string_view text, std::span<const std::size_t> lineStarts = {});
  // The end: `text` is the whole text.
  void Finish(std::string_view text, std::span<const std::size_t> lineStarts = {});
  // No warning found from now on begins before this offset, but the encoding warning
  // (LintKind::Encoding), which begins where the first lost character does.
  std::size_t Held() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "unread", "infix", "minus-after-number", ... for machine-readable output.
std::string_view LintKindName(LintKind kind);

}  // namespace zanvel
