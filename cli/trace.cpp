// --trace: the evaluation loop's steps, from the loop's own observer calls, as they happen.
#include "cli/trace.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/numtext.h"

namespace zanvel::cli {

void TraceWriter::NoteMessage(std::string_view cp932Text) {
  pendingMessage_ = Cp932ToUtf8(cp932Text);
}

TraceStep TraceWriter::Begin(const EvaluationStep& step) {
  TraceStep t;
  t.kind = step.kind;
  t.text = Cp932ToUtf8(step.consumed);
  t.code = step.code;
  t.message = std::exchange(pendingMessage_, std::nullopt);
  return t;
}

void TraceWriter::Write(const TraceStep& step) {
  if (json_) {
    if (!first_) out_.Put(',');
    out_.Write(StepJson(step));
  } else {
    out_.Write(text_.IsUtf8() ? FormatStep(step) : text_.FromUtf8(FormatStep(step)));
    out_.Put('\n');
  }
  first_ = false;
  if (flushSteps_) out_.Flush();
}

void TraceWriter::OnStep(const EvaluationStep& step) {
  TraceStep t = Begin(step);
  if (step.kind == StepKind::Number && !ErrorFlagSet() && !StackEmpty()) {
    t.value = FloatToStr(StackTopValue());
  }
  // One value more than is shown tells whether more follow.
  std::vector<Extended> values = StackValues(kShownValues + 1);
  t.more = values.size() > kShownValues;
  if (t.more) values.pop_back();
  for (const Extended v : values)
    t.stack.push_back(FloatToStr(v));
  Write(t);
}

void TraceWriter::OnFault(const EvaluationStep& step, FpFault fault) {
  TraceStep t = Begin(step);
  t.fault = fault;
  Write(t);
}

std::string_view StepKindName(StepKind kind) {
  switch (kind) {
    case StepKind::Comment:
      return "comment";
    case StepKind::Number:
      return "number";
    case StepKind::Keyword:
      return "keyword";
    case StepKind::Dropped:
      return "dropped";
  }
  return "dropped";
}

std::string EscapeQuoted(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size());
  const auto hex = [&](const char* prefix, unsigned value) {
    out += prefix;
    out += kHex[value >> 4];
    out += kHex[value & 15];
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      hex("\\x", b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A multi-byte character: its length from the lead byte, and whether it is complete.
    std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 ? 2 : 0;
    if (b > 0xF4) n = 0;
    for (std::size_t k = 1; k < n; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) n = 0;
    }
    if (n == 0) {
      hex("\\x", b);
      ++i;
      continue;
    }
    // U+0080 to U+009F are C2 80 to C2 9F.
    const unsigned char second = static_cast<unsigned char>(utf8[i + 1]);
    if (b == 0xC2 && second <= 0x9F) {
      hex("\\u00", second);
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string FormatStep(const TraceStep& step) {
  std::string line(StepKindName(step.kind));
  line += " \"" + EscapeQuoted(step.text) + "\"";
  if (step.kind == StepKind::Keyword) {
    line += " #" + std::to_string(step.code) + " " + std::string(OperationName(step.code));
  }
  if (step.value) line += " = " + *step.value;
  if (step.message) line += " ! " + *step.message;
  if (step.fault) {
    line += " ! fault: " + std::string(FaultName(*step.fault));
    return line;
  }
  line += " | [";
  for (std::size_t i = 0; i < step.stack.size(); ++i) {
    if (i > 0) line += ' ';
    line += step.stack[i];
  }
  if (step.more) line += " ...";
  line += ']';
  return line;
}

std::string StepJson(const TraceStep& step) {
  nlohmann::json j;
  j["kind"] = StepKindName(step.kind);
  j["text"] = step.text;
  if (step.kind == StepKind::Keyword) {
    j["code"] = step.code;
    j["operation"] = OperationName(step.code);
  }
  if (step.value) j["value"] = *step.value;
  if (step.message) j["message"] = *step.message;
  if (step.fault) {
    j["fault"] = FaultName(*step.fault);
  } else {
    j["stack"] = step.stack;
    j["more"] = step.more;
  }
  return j.dump();
}

}  // namespace zanvel::cli
