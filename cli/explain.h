// What the engine reads in the input, for --explain, --strict and the interactive mode's note
// on dropped text: the sentence reader's spans placed by line and column of the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output.h"
#include "engine/stop.h"
#include "platform/cp932.h"

namespace zanvel::cli {

// The input as it was written: its lines in CP932, joined with nothing between them as a run
// joins them, with where each line starts.
class WrittenText {
 public:
  // Add the lines of one input, converted to CP932 whole (a character of UTF-16 may hold a CR
  // or LF byte). A line ends at LF, CR LF or a lone CR; the end of the input ends its last
  // line. `name` is shown in front of a line number when several inputs have names.
  // `firstLine`: the number of its first line.
  // `lost`: where its conversion lost characters, in offsets of `cp932`; none: not known (the
  // whole text's then not known either).
  void AddInput(std::string_view name, std::string_view cp932, std::size_t firstLine = 1,
                const std::vector<LostCharacter>* lost = nullptr);
  // Where the conversions lost characters, in offsets of Joined(); null when not known.
  const std::vector<LostCharacter>* Lost() const { return lostKnown_ ? &lost_ : nullptr; }

  std::string_view Joined() const { return joined_; }
  std::size_t LineCount() const { return lines_.size(); }
  // Line i (from 0) in CP932, without its break.
  std::string_view Line(std::size_t i) const;

  // Where byte offsets into Joined() lie, asked in an order that never goes backwards (each
  // line's characters are counted once): "3:5" (line and column from 1, the column counted in
  // characters), "FILE:3:5" when more than one named input was added (with `nameOne`, when
  // any was, so that an editor can open the one file at the place).
  class Places {
   public:
    explicit Places(const WrittenText& text, bool nameOne = false);
    std::string At(std::size_t offset);
    // The same place in parts: the input's name (empty unless shown), line and column.
    struct Place {
      std::string name;
      std::size_t line = 1;
      std::size_t column = 1;
    };
    Place PlaceAt(std::size_t offset);

   private:
    const WrittenText& text_;
    bool named_;
    std::size_t line_ = 0;
    std::size_t at_ = 0;
    std::size_t column_ = 1;
  };

 private:
  struct LineStart {
    std::size_t offset;  // into joined_
    std::size_t input;   // index into names_
    std::size_t number;  // from 1, within its input
  };
  std::string joined_;
  std::vector<LineStart> lines_;
  std::vector<std::string> names_;
  std::vector<LostCharacter> lost_;
  bool lostKnown_ = true;
};

// --explain: one line per span of the reading, "PLACE KIND "TEXT"" and the number's value,
// the word's code and operation, or the hint. With `eachLine` every line is read on its own,
// as it is calculated on its own. `colour`: with terminal colours. `locale`: the character set
// the lines are written in.
void WriteExplanation(const WrittenText& text, bool eachLine, bool colour, const Charset& locale,
                      Output& out);

// A warning about the input (unread text, or a sentence that probably means something else),
// placed by line and column.
struct PlacedWarning {
  std::string name;  // the input's name where it is shown, else empty
  std::size_t line = 1;
  std::size_t column = 1;
  std::string quoted;  // what it is about, quoted as the trace quotes it ("\"+\"")
  std::string text;    // UTF-8
  std::string hint;    // UTF-8, may be empty
  // "FILE:3:5" or "3:5".
  std::string Place() const;
  // "PLACE: 読めない文字 "+" (足し算は「たす」)".
  std::string Report() const;
};

// The warnings of the whole input, read as one calculation with its line starts, or with
// `eachLine` of every line read on its own. `stop`: a source whose request ends the search by
// CalculationStopped (engine/stop.h).
std::vector<PlacedWarning> TextWarnings(const WrittenText& text, bool eachLine,
                                        const StopSource* stop = nullptr);

// Warnings as a search hands them to a run: the first ones in the order of the text, and how
// many more there are.
struct FoundWarnings {
  FoundWarnings(std::vector<PlacedWarning> all = {}) : kept(std::move(all)) {}  // NOLINT
  std::vector<PlacedWarning> kept;
  std::size_t more = 0;
};

// One input of a calculation of joined inputs: its name where warnings show it (empty for
// standard input and -e texts), and where its CP932 text ends.
struct InputExtent {
  std::string name;
  std::size_t end = 0;
};

// The lines of CP932 text [text, text + inputs.back().end) joined where they stand, as a run joins
// them (every CR and LF byte dropped; see JoinedSize), with their warnings found on the way, in
// memory that does not grow with the text. `inputs` end where each input does (its lines
// numbered from 1). `keep`: how many warnings are kept, the rest counted; all when 0.
// `stop`: a source whose request ends the search by CalculationStopped, the text joined all the
// same. `lost`: where the conversion lost characters, in offsets of the text with its breaks
// (placed in the joined text here); none: not known.
FoundWarnings JoinFindingWarnings(char* text, const std::vector<InputExtent>& inputs,
                                  std::size_t keep, const StopSource* stop,
                                  std::vector<LostCharacter>* lost = nullptr);
// The size of the text once joined.
std::size_t JoinedSize(std::string_view text);

// The warnings of one line of CP932 text calculated on its own, on a stack that holds
// `stackDepth` values when it starts; `name` and `lineNumber` place them. `lost`: where its
// conversion lost characters, in offsets of the line (none: not known). `stop`: as for
// TextWarnings.
std::vector<PlacedWarning> LineWarnings(std::string_view cp932Line, std::string_view name,
                                        std::size_t lineNumber, std::size_t stackDepth = 0,
                                        const StopSource* stop = nullptr,
                                        const std::vector<LostCharacter>* lost = nullptr);

// The interactive mode's note after a line (UTF-8): 「読めない文字 "+" (足し算は「たす」)」 and
// the other warnings, or empty when there are none. `stackDepth`: the values the earlier lines
// left on the stack.
std::string WarningNote(std::string_view cp932Line, std::size_t stackDepth);

// Whether the engine reads the whole text as a sentence: a number or an operation word, and
// nothing unread ("3 と 4 を たす", not "data.txt").
bool ReadsAsSentence(std::string_view cp932);

// Whether --explain colours its output: standard output is a terminal that is not "dumb", and
// NO_COLOR is unset or empty.
bool ColourWanted();

}  // namespace zanvel::cli
