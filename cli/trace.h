// --trace: what each step of the evaluation loop consumed and what the stack was after it,
// written as the step happens.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "engine/observer.h"
#include "platform/cp932.h"

namespace zanvel::cli {

// Observes the evaluation loop and writes one line (or one JSON array element) per step, so
// a trace takes constant memory whatever the length of the text. The run's thread takes down
// what each step did; the lines are made from that, by helper threads when the trace is long
// and does not go to a terminal, and written in the steps' order.
class TraceWriter : public EvaluationObserver {
 public:
  // The stack is shown up to this depth, so a trace stays linear in the text's length.
  static constexpr std::size_t kShownValues = 8;

  // `flushSteps`: every step goes out at once (to a terminal), not only when the output's
  // buffer is full. `text`: the character set of the text trace (JSON is UTF-8).
  TraceWriter(Output& out, bool json, bool flushSteps, const Charset& text);
  // Steps not yet written by Finish are dropped (the run failed).
  ~TraceWriter() override;

  // An engine message (CP932) shown during the current step. The steps before it are written
  // first, so that the message on standard error comes after them.
  void NoteMessage(std::string_view cp932Text);

  void OnStep(const EvaluationStep& step) override;
  void OnFault(const EvaluationStep& step, FpFault fault) override;
  // Runs are taken unless every step goes out at once.
  bool TakesNumberSteps() const override;
  void OnNumberSteps(const NumberSteps& steps) override;

  // Write every step observed so far; called when the run has ended, before what follows the
  // trace. Throws WriteError.
  void Finish();

 private:
  struct State;
  // Made at the first step: a run without the trace makes none.
  State& Started();

  Output& out_;
  bool json_;
  bool flushSteps_;
  const Charset& text_;
  std::unique_ptr<State> state_;
};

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
