// --trace: what each step of the evaluation loop consumed and what the stack was after it,
// written as the step happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "engine/observer.h"
#include "platform/cp932.h"

namespace zanvel::cli {

struct TraceStep {
  StepKind kind;
  std::string text;                    // the consumed characters, UTF-8
  std::optional<std::string> value;    // a number: the value it pushed
  OperationCode code = 0;              // a keyword
  std::optional<std::string> message;  // the engine message shown during the step
  std::optional<FpFault> fault;        // the fault that ended the run at this step
  std::vector<std::string> stack;      // top first, at most kShownValues of them
  bool more = false;                   // the stack held more values than shown
};

// Observes the evaluation loop and writes one line (or one JSON array element) per step, so
// a trace takes constant memory whatever the length of the text.
class TraceWriter : public EvaluationObserver {
 public:
  // The stack is shown up to this depth, so a trace stays linear in the text's length.
  static constexpr std::size_t kShownValues = 8;

  // `flushSteps`: every step goes out at once (to a terminal), not only when the output's
  // buffer is full. `text`: the character set of the text trace (JSON is UTF-8).
  TraceWriter(Output& out, bool json, bool flushSteps, const Charset& text)
      : out_(out), json_(json), flushSteps_(flushSteps), text_(text) {}

  // An engine message (CP932) shown during the current step.
  void NoteMessage(std::string_view cp932Text);

  void OnStep(const EvaluationStep& step) override;
  void OnFault(const EvaluationStep& step, FpFault fault) override;

 private:
  TraceStep& Begin(const EvaluationStep& step);
  void Write(const TraceStep& step);

  // The values shown, top first: a ring of kShownValues entries from `top_`, so that the push
  // of a number moves none of them. A value's text is made once, while it stays near the top:
  // the stack moves by a value or two at a step.
  struct Shown {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::string text;
  };
  Shown& ShownAt(std::size_t depth) { return shown_[(top_ + depth) % kShownValues]; }
  // The shown values read from the stack, or moved down by the one a number pushed.
  void ReadShown();
  void PushShown();
  // The shown values into the step, for the JSON trace.
  void CopyShown(TraceStep& t);

  Output& out_;
  bool json_;
  bool flushSteps_;
  const Charset& text_;
  bool first_ = true;
  std::optional<std::string> pendingMessage_;
  std::vector<Shown> shown_ = std::vector<Shown>(kShownValues);
  std::vector<Shown> read_ = std::vector<Shown>(kShownValues);
  std::size_t top_ = 0;
  std::size_t shownCount_ = 0;
  bool more_ = false;   // the stack holds more values than are shown
  bool known_ = false;  // shown_ is the stack's top
  // Kept from step to step, so that their memory is used again; the stack's part of the line
  // is written again only when the stack has changed.
  TraceStep step_;
  std::string line_;
  std::string stackPart_;
};

// "number", "keyword", "comment", "dropped".
std::string_view StepKindName(StepKind kind);

// A step's line up to the stack: kind, the consumed text (quoted, escaped) and what happened;
// appended to `line`. The writer adds " ! fault: NAME", or the stack as " | [v1 v2 ...]".
void AppendStepHead(const TraceStep& step, std::string& line);

// A step as one JSON object.
std::string StepJson(const TraceStep& step);

// UTF-8 text made safe to show between double quotes on a terminal: `"` and `\` become `\"`
// and `\\`, C0 controls and DEL `\xHH`, the C1 code points U+0080 to U+009F `\u00HH`, and a
// byte that begins no valid UTF-8 character `\xHH`; appended to `out`.
void AppendQuoted(std::string_view utf8, std::string& out);
inline std::string EscapeQuoted(std::string_view utf8) {
  std::string out;
  AppendQuoted(utf8, out);
  return out;
}

}  // namespace zanvel::cli
