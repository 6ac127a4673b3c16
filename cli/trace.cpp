// --trace: the evaluation loop's steps, from the loop's own observer calls, as they happen.
#include "cli/trace.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/stack.h"
#include "platform/cp932.h"

namespace zanvel::cli {

void TraceWriter::NoteMessage(std::string_view cp932Text) {
  pendingMessage_ = Cp932ToUtf8(cp932Text);
}

TraceStep& TraceWriter::Begin(const EvaluationStep& step) {
  TraceStep& t = step_;
  t.kind = step.kind;
  t.text = Cp932ToUtf8(step.consumed);
  t.code = step.code;
  t.message = std::exchange(pendingMessage_, std::nullopt);
  t.value.reset();
  t.fault.reset();
  return t;
}

void TraceWriter::Write(const TraceStep& step) {
  if (json_) {
    if (!first_) out_.Put(',');
    out_.Write(StepJson(step));
  } else {
    line_.clear();
    AppendStepHead(step, line_);
    if (step.fault) {
      line_ += " ! fault: ";
      line_ += FaultName(*step.fault);
    } else {
      line_ += stackPart_;
    }
    if (text_.IsUtf8()) {
      out_.Write(line_);  // not through a copy: a line is longer than a short string's room
    } else {
      out_.Write(text_.FromUtf8(line_));
    }
    out_.Put('\n');
  }
  first_ = false;
  if (flushSteps_) out_.Flush();
}

namespace {

void SetBits(std::uint64_t& significand, std::uint16_t& signAndExponent, const Extended& value) {
  std::memcpy(&significand, &value, 8);  // the 80 bits of the value
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
}

}  // namespace

void TraceWriter::ReadShown() {
  // The top values without a copy of the stack; one more than is shown tells whether more
  // follow. A value shown before keeps its text.
  StackReader reader;
  Extended value;
  std::size_t read = 0;
  for (; read < kShownValues && reader.Next(value); ++read) {
    Shown& entry = read_[read];
    SetBits(entry.significand, entry.signAndExponent, value);
    const Shown* before = nullptr;
    for (std::size_t at = 0; before == nullptr && at < shownCount_; ++at) {
      const Shown& candidate = ShownAt(at);
      if (candidate.significand == entry.significand &&
          candidate.signAndExponent == entry.signAndExponent) {
        before = &candidate;
      }
    }
    if (before != nullptr) {
      entry.text.assign(before->text);
    } else {
      entry.text = ValueText(value);
    }
  }
  more_ = read == kShownValues && reader.Next(value);
  std::swap(shown_, read_);
  top_ = 0;
  shownCount_ = read;
}

void TraceWriter::PushShown() {
  // The new top takes the place of the last value shown, which goes out of sight.
  const Extended value = StackTopValue();
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  SetBits(significand, signAndExponent, value);
  const Shown& under = ShownAt(0);
  const bool sameAsUnder = shownCount_ > 0 && under.significand == significand &&
                           under.signAndExponent == signAndExponent;
  if (shownCount_ == kShownValues) {
    more_ = true;
  } else {
    ++shownCount_;
  }
  top_ = (top_ + kShownValues - 1) % kShownValues;
  Shown& entry = shown_[top_];
  if (sameAsUnder) {
    entry.text.assign(ShownAt(1).text);
  } else {
    entry.text = ValueText(value);
  }
  entry.significand = significand;
  entry.signAndExponent = signAndExponent;
}

void TraceWriter::CopyShown(TraceStep& t) {
  t.stack.resize(shownCount_);
  for (std::size_t i = 0; i < shownCount_; ++i)
    t.stack[i].assign(ShownAt(i).text);
  t.more = more_;
}

void TraceWriter::OnStep(const EvaluationStep& step) {
  TraceStep& t = Begin(step);
  const bool pushed = step.kind == StepKind::Number && !ErrorFlagSet();
  // A dropped character or a comment leaves the stack as it was; a number without a message
  // pushed one value.
  if (!known_ || step.kind == StepKind::Keyword || (step.kind == StepKind::Number && !pushed)) {
    ReadShown();
    stackPart_.clear();
  } else if (pushed) {
    PushShown();
    stackPart_.clear();
  }
  known_ = true;
  if (pushed) t.value = ShownAt(0).text;
  if (json_) {
    CopyShown(t);
  } else if (stackPart_.empty()) {
    stackPart_ += " | [";
    for (std::size_t i = 0; i < shownCount_; ++i) {
      if (i > 0) stackPart_ += ' ';
      stackPart_ += ShownAt(i).text;
    }
    if (more_) stackPart_ += " ...";
    stackPart_ += ']';
  }
  Write(t);
}

void TraceWriter::OnFault(const EvaluationStep& step, FpFault fault) {
  TraceStep& t = Begin(step);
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

void AppendQuoted(std::string_view utf8, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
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
}

void AppendStepHead(const TraceStep& step, std::string& line) {
  line += StepKindName(step.kind);
  line += " \"";
  AppendQuoted(step.text, line);
  line += '"';
  if (step.kind == StepKind::Keyword) {
    line += " #";
    line += std::to_string(step.code);
    line += ' ';
    line += OperationName(step.code);
  }
  if (step.value) {
    line += " = ";
    line += *step.value;
  }
  if (step.message) {
    line += " ! ";
    line += *step.message;
  }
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
