// --trace: the evaluation loop's steps, taken down from the loop's own observer calls, made
// into lines (by helper threads for a long trace) and written in their order.
#include "cli/trace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/json.h"
#include "engine/scanner.h"
#include "engine/stack.h"
#include "platform/assert.h"
#include "platform/cp932.h"
#include "platform/ordered_work.h"

namespace zanvel::cli {

namespace {

// A step as its line or JSON object shows it.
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

// "number", "keyword", "comment", "dropped".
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

// A step's line up to the stack: kind, the consumed text (quoted, escaped) and what happened;
// appended to `line`. The line maker adds " ! fault: NAME", or the stack as " | [v1 v2 ...]".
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

// A step as one JSON object, its keys sorted.
void AppendStepJson(const TraceStep& step, std::string& out) {
  JsonWriter w(out);
  w.Object();
  if (step.kind == StepKind::Keyword) w.Key("code").Number(step.code);
  if (step.fault) w.Key("fault").String(FaultName(*step.fault));
  w.Key("kind").String(StepKindName(step.kind));
  if (step.message) w.Key("message").String(*step.message);
  if (!step.fault) w.Key("more").Bool(step.more);
  if (step.kind == StepKind::Keyword) w.Key("operation").String(OperationName(step.code));
  if (!step.fault) {
    w.Key("stack").Array();
    for (const std::string& value : step.stack)
      w.String(value);
    w.Close();
  }
  w.Key("text").String(step.text);
  if (step.value) w.Key("value").String(*step.value);
  w.Close();
}

// What a step did to the shown top of the stack, as the run's thread saw it.
enum class StackChange : std::uint8_t {
  Same,    // a dropped character, a comment, a fault: the stack as it was
  Pushed,  // one value pushed onto the stack shown before
  Read,    // the top values read again (after a keyword, a malformed number, or to begin)
  Run,     // numbers pushed and characters dropped in a row, told at once
};

// One step, as the lines are made from it.
struct Event {
  StepKind kind;
  StackChange change;
  bool pushed;         // a number that pushed its value
  std::uint8_t count;  // Read: how many values were read
  bool more;           // Read: the stack holds more than those
  OperationCode code;
  std::optional<FpFault> fault;
  std::uint32_t textAt;  // the consumed CP932 bytes, in Batch::bytes
  std::uint32_t textSize;
  std::uint32_t valuesAt;  // Pushed: the value, Read: `count` values, in Batch::values
  std::int32_t message;    // in Batch::messages, or -1
  // Run: `numbers` values from valuesAt (after the `count` values read first when `reads`),
  // and each number's begin and end in the run's text, in Batch::offsets from offsetsAt.
  bool reads;
  std::uint32_t numbers;
  std::uint32_t offsetsAt;
};

// Steps in a row, and the text made from them. The first step of a batch reads the stack
// again, so a batch is made into lines without the ones before it.
struct Batch {
  std::vector<Event> events;
  std::string bytes;
  std::vector<Extended> values;
  std::vector<std::string> messages;
  std::vector<std::uint32_t> offsets;
  std::size_t steps = 0;     // at most: a run counts a step for each of its bytes
  bool startsTrace = false;  // JSON: the first element of the array is in this batch
  std::string out;

  void Clear() {
    events.clear();
    bytes.clear();
    values.clear();
    messages.clear();
    offsets.clear();
    steps = 0;
    out.clear();
    startsTrace = false;
  }
};

void SetBits(std::uint64_t& significand, std::uint16_t& signAndExponent, const Extended& value) {
  std::memcpy(&significand, &value, 8);  // the 80 bits of the value
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
}

// Makes a batch's lines (or JSON elements). Keeps the texts of the values shown while they
// stay near the top, so a value's text is made once: the stack moves by a value or two at a
// step.
class LineMaker {
 public:
  explicit LineMaker(bool json) : json_(json) {}

  void Make(Batch& batch) {
    for (std::size_t i = 0; i < batch.events.size(); ++i) {
      const Event& e = batch.events[i];
      if (e.change == StackChange::Run) {
        MakeRun(batch, e, batch.startsTrace && i == 0);
        continue;
      }
      TraceStep& t = step_;
      t.kind = e.kind;
      t.text = Cp932ToUtf8(std::string_view(batch.bytes).substr(e.textAt, e.textSize));
      t.code = e.code;
      TakeMessage(batch, e);
      t.value.reset();
      t.fault = e.fault;
      if (e.change == StackChange::Read) {
        SetShown(batch.values.data() + e.valuesAt, e.count, e.more);
      } else if (e.change == StackChange::Pushed) {
        PushShown(batch.values[e.valuesAt]);
      }
      if (e.pushed) t.value = ShownAt(0).text;
      Append(t, batch.startsTrace && i == 0, batch.out);
    }
  }

 private:
  // A run's steps, as the passes would have told them one by one: each number pushed, and
  // between the numbers each of the scanner's tokens dropped.
  void MakeRun(Batch& batch, const Event& e, bool firstOfTrace) {
    const std::string_view text = std::string_view(batch.bytes).substr(e.textAt, e.textSize);
    const Extended* values = batch.values.data() + e.valuesAt;
    const std::uint32_t* offsets = batch.offsets.data() + e.offsetsAt;
    if (e.reads) {
      SetShown(values, e.count, e.more);
      values += e.count;
    }
    TraceStep& t = step_;
    t.code = 0;
    t.fault.reset();
    TakeMessage(batch, e);
    const auto emit = [&](StepKind kind, std::string_view cp932) {
      if (!t.message) {
        const std::string* value = t.value ? &*t.value : nullptr;
        if (!json_) {
          AppendRunLine(kind, cp932, value, batch.out);
          return;
        }
        if (AppendRunJson(kind, cp932, value, firstOfTrace, batch.out)) {
          firstOfTrace = false;
          return;
        }
      }
      t.kind = kind;
      t.text = Cp932ToUtf8(cp932);
      Append(t, firstOfTrace, batch.out);
      firstOfTrace = false;
      t.message.reset();  // it was shown during the first step
    };
    std::size_t at = 0;
    for (std::uint32_t k = 0;; ++k) {
      const std::size_t numberAt = k < e.numbers ? offsets[2 * k] : text.size();
      t.value.reset();
      while (at < numberAt) {
        // Between two numbers of a run, every token the scanner finds is a dropped character.
        const Token token = NextToken(text.substr(at, numberAt - at));
        ZANVEL_ASSERT(token.kind == TokenKind::Dropped);
        emit(StepKind::Dropped, text.substr(at, token.size));
        at += token.size;
      }
      if (k == e.numbers) break;
      PushShown(values[k]);
      t.value = ShownAt(0).text;
      at = offsets[2 * k + 1];
      emit(StepKind::Number, text.substr(numberAt, at - numberAt));
    }
  }

  // The message shown during the event's (first) step, if any.
  void TakeMessage(const Batch& batch, const Event& e) {
    if (e.message >= 0) {
      step_.message = batch.messages[static_cast<std::size_t>(e.message)];
    } else {
      step_.message.reset();
    }
  }

  // The values shown, top first: a ring of kShownValues entries from `top_`, so that the push
  // of a number moves none of them.
  struct Shown {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::string text;
  };
  static constexpr std::size_t kShown = TraceWriter::kShownValues;
  Shown& ShownAt(std::size_t depth) { return shown_[(top_ + depth) % kShown]; }

  // The values read from the stack; a value shown before keeps its text.
  void SetShown(const Extended* values, std::size_t count, bool more) {
    for (std::size_t read = 0; read < count; ++read) {
      Shown& entry = read_[read];
      SetBits(entry.significand, entry.signAndExponent, values[read]);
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
        entry.text = ValueText(values[read]);
      }
    }
    more_ = more;
    std::swap(shown_, read_);
    top_ = 0;
    shownCount_ = count;
    StackChanged();
  }

  // The new top takes the place of the last value shown, which goes out of sight.
  void PushShown(const Extended& value) {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    SetBits(significand, signAndExponent, value);
    const Shown& under = ShownAt(0);
    const bool sameAsUnder = shownCount_ > 0 && under.significand == significand &&
                             under.signAndExponent == signAndExponent;
    if (shownCount_ == kShown) {
      more_ = true;
    } else {
      ++shownCount_;
    }
    top_ = (top_ + kShown - 1) % kShown;
    Shown& entry = shown_[top_];
    if (sameAsUnder) {
      entry.text.assign(ShownAt(1).text);
    } else {
      entry.text = ValueText(value);
    }
    entry.significand = significand;
    entry.signAndExponent = signAndExponent;
    StackChanged();
  }

  // Printable ASCII without quote or backslash: its own UTF-8, escaped by neither form.
  static bool Plain(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  }

  // The shown stack changed: its parts of a line are made again.
  void StackChanged() {
    stackPart_.clear();
    jsonStackPart_.clear();
  }

  // A run's step as a line of text, as Append makes it, with less on the way for the common
  // case: printable ASCII, which is its own UTF-8 and needs no escape.
  void AppendRunLine(StepKind kind, std::string_view cp932, const std::string* value,
                     std::string& out) {
    using namespace std::string_view_literals;
    out.append(StepKindName(kind));
    out.append(" \""sv);
    if (Plain(cp932)) {
      out.append(cp932);
    } else {
      AppendQuoted(Cp932ToUtf8(cp932), out);
    }
    out += '"';
    if (value != nullptr) {
      out.append(" = "sv);
      out.append(*value);
    }
    if (stackPart_.empty()) MakeStackPart();
    out.append(stackPart_);
    out += '\n';
  }

  // A run's step as the JSON element AppendStepJson makes, written out with less on the way
  // when the text, the value and the values shown are plain (the CP932 text its own UTF-8);
  // false (nothing written) when not.
  bool AppendRunJson(StepKind kind, std::string_view cp932, const std::string* value,
                     bool firstOfTrace, std::string& out) {
    if (!Plain(cp932) || (value != nullptr && !Plain(*value))) return false;
    if (jsonStackPart_.empty()) {
      // "more" and "stack", kept from step to step while the stack shown stays.
      std::string object;
      JsonWriter part(object);
      part.Object().Key("more").Bool(more_).Key("stack").Array();
      for (std::size_t i = 0; i < shownCount_; ++i) {
        if (!Plain(ShownAt(i).text)) return false;
        part.String(ShownAt(i).text);
      }
      part.Close().Close();
      jsonStackPart_ = object.substr(1, object.size() - 2);
    }
    if (!firstOfTrace) out += ',';
    JsonWriter w(out);
    w.Object().Key("kind").String(StepKindName(kind)).Members(jsonStackPart_);
    w.Key("text").String(cp932);
    if (value != nullptr) w.Key("value").String(*value);
    w.Close();
    return true;
  }

  // " | [v1 v2 ...]", made again only when the stack has changed.
  void MakeStackPart() {
    stackPart_ += " | [";
    for (std::size_t i = 0; i < shownCount_; ++i) {
      if (i > 0) stackPart_ += ' ';
      stackPart_ += ShownAt(i).text;
    }
    if (more_) stackPart_ += " ...";
    stackPart_ += ']';
  }

  void Append(TraceStep& t, bool firstOfTrace, std::string& out) {
    if (json_) {
      if (!t.fault) {
        t.stack.resize(shownCount_);
        for (std::size_t i = 0; i < shownCount_; ++i)
          t.stack[i].assign(ShownAt(i).text);
        t.more = more_;
      }
      if (!firstOfTrace) out += ',';
      AppendStepJson(t, out);
      return;
    }
    AppendStepHead(t, out);
    if (t.fault) {
      out += " ! fault: ";
      out += FaultName(*t.fault);
    } else {
      if (stackPart_.empty()) MakeStackPart();
      out += stackPart_;
    }
    out += '\n';
  }

  bool json_;
  std::array<Shown, kShown> shown_;
  std::array<Shown, kShown> read_;
  std::size_t top_ = 0;
  std::size_t shownCount_ = 0;
  bool more_ = false;  // the stack holds more values than are shown
  // Kept from step to step, so that their memory is used again.
  TraceStep step_;
  std::string stackPart_;
  std::string jsonStackPart_;  // "more":...,"stack":[...] of a plain stack, or empty
};

// Steps a batch takes before it is handed on; batches handed on and not yet written, at most,
// for each helper thread (the memory a trace takes stays bounded).
constexpr std::size_t kBatchSteps = 4096;
constexpr std::size_t kBatchesPerThread = 2;

// Helper threads for a long trace. A text read ahead comes in runs that the run's thread takes
// down at once, so the lines are the slow side: four helpers made the 10 MB trace 0.6 times as
// long as two, six no shorter than four, on a machine of 15 processors.
std::size_t HelperThreads() {
  // Asked once: the count is read from a file each time.
  static const std::size_t helpers = [] {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 ? 0 : std::min<std::size_t>(processors - 1, 4);
  }();
  return helpers;
}

}  // namespace

struct TraceWriter::State {
  State(Output& out, bool json, bool flushSteps, const Charset& text)
      : out(out),
        json(json),
        flushSteps(flushSteps),
        text(text),
        helpers(flushSteps ? 0 : HelperThreads()),
        maker(json) {
    current->startsTrace = true;
  }

  // Take down a step: its text, what it did to the stack, the message shown during it.
  void Add(const EvaluationStep& step, bool pushed, std::optional<FpFault> fault) {
    Batch& b = *current;
    ++b.steps;
    // The first step of a batch reads the stack whatever it did.
    const bool first = b.events.empty();
    Event& e = b.events.emplace_back();  // filled in place: no copy of the step
    e.kind = step.kind;
    e.pushed = pushed;
    e.code = step.code;
    e.fault = fault;
    e.textAt = static_cast<std::uint32_t>(b.bytes.size());
    e.textSize = static_cast<std::uint32_t>(step.consumed.size());
    b.bytes += step.consumed;
    e.valuesAt = static_cast<std::uint32_t>(b.values.size());
    // A dropped character or a comment leaves the stack as it was; a number without a message
    // pushed one value.
    if (first || step.kind == StepKind::Keyword || (step.kind == StepKind::Number && !pushed)) {
      e.change = StackChange::Read;
      ReadTop(b, e, 0);
    } else if (pushed) {
      e.change = StackChange::Pushed;
      b.values.push_back(StackTopValue());
    } else {
      e.change = StackChange::Same;
    }
    e.reads = false;
    e.numbers = 0;
    e.offsetsAt = 0;
    Added(e);
  }

  // Take down a run of numbers and dropped characters: its text, the numbers' places and
  // values, and for a batch's first event the stack under them.
  void AddNumberSteps(const NumberSteps& run) {
    Batch& b = *current;
    const bool first = b.events.empty();
    Event& e = b.events.emplace_back();
    e.kind = StepKind::Number;
    e.change = StackChange::Run;
    e.pushed = true;
    e.code = 0;
    e.fault.reset();
    e.textAt = static_cast<std::uint32_t>(b.bytes.size());
    e.textSize = static_cast<std::uint32_t>(run.text.size());
    b.bytes += run.text;
    b.steps += run.text.size();
    e.valuesAt = static_cast<std::uint32_t>(b.values.size());
    e.reads = first;
    e.count = 0;
    e.more = false;
    if (first) ReadTop(b, e, run.count);  // the stack as it was before the run
    b.values.insert(b.values.end(), run.values, run.values + run.count);
    e.numbers = static_cast<std::uint32_t>(run.count);
    e.offsetsAt = static_cast<std::uint32_t>(b.offsets.size());
    for (std::size_t i = 0; i < run.count; ++i) {
      b.offsets.push_back(static_cast<std::uint32_t>(run.base + run.begins[i] - run.text.data()));
      b.offsets.push_back(static_cast<std::uint32_t>(run.base + run.ends[i] - run.text.data()));
    }
    Added(e);
  }

  // The top values of the stack, below the `skip` values on top, into the batch for `e`.
  static void ReadTop(Batch& b, Event& e, std::size_t skip) {
    StackReader reader;
    Extended value;
    for (std::size_t skipped = 0; skipped < skip && reader.Next(value); ++skipped) {
    }
    std::size_t count = 0;
    for (; count < kShownValues && reader.Next(value); ++count)
      b.values.push_back(value);
    e.count = static_cast<std::uint8_t>(count);
    e.more = count == kShownValues && reader.Next(value);
  }

  // The message shown during the event's (first) step; the batch written or handed on.
  void Added(Event& e) {
    e.message = -1;
    Batch& b = *current;
    if (pendingMessage) {
      e.message = static_cast<std::int32_t>(b.messages.size());
      b.messages.push_back(std::move(*pendingMessage));
      pendingMessage.reset();
    }
    if (flushSteps) {
      WriteCurrent();
      out.Flush();
    } else if (b.steps >= kBatchSteps) {
      HandOn();
    }
  }

  // The batch taken down so far to the helpers, or made and written here without them.
  void HandOn() {
    if (helpers == 0) {
      WriteCurrent();
      return;
    }
    if (!makers) {
      helperMakers.assign(helpers, HelperMaker{LineMaker(json)});
      // Each helper with a maker of its own; a batch no helper has begun when it is to be
      // written is made here.
      makers = std::make_unique<OrderedWork<Batch>>(helpers, [this](Batch& b, std::size_t worker) {
        (worker == 0 ? maker : helperMakers[worker - 1].maker).Make(b);
      });
    }
    Batch& batch = *current;
    pending.push_back(std::move(current));
    makers->Submit(batch);
    current = TakeBatch();
    // Write what is made, in order; wait for the oldest when enough are on their way.
    while (!pending.empty() &&
           (pending.size() > helpers * kBatchesPerThread || makers->OldestDone())) {
      WriteOldest();
    }
  }

  void WriteOldest() {
    const Batch& oldest = makers->Take();
    ZANVEL_ASSERT(&oldest == pending.front().get());
    Write(oldest.out);
    spare.push_back(std::move(pending.front()));
    pending.pop_front();
  }

  // Every step taken down, written: the helpers' batches, then the current one.
  void WriteAll() {
    while (!pending.empty())
      WriteOldest();
    WriteCurrent();
  }

  void WriteCurrent() {
    if (current->events.empty()) return;
    maker.Make(*current);
    Write(current->out);
    current->Clear();
  }

  void Write(const std::string& lines) {
    if (json || text.IsUtf8()) {
      out.Write(lines);
    } else {
      out.Write(text.FromUtf8(lines));
    }
  }

  std::unique_ptr<Batch> TakeBatch() {
    if (spare.empty()) return std::make_unique<Batch>();
    std::unique_ptr<Batch> batch = std::move(spare.back());
    spare.pop_back();
    batch->Clear();
    return batch;
  }

  Output& out;
  const bool json;
  const bool flushSteps;
  const Charset& text;
  const std::size_t helpers;  // threads that may make lines; 0: all made here
  std::optional<std::string> pendingMessage;
  std::unique_ptr<Batch> current = std::make_unique<Batch>();
  std::deque<std::unique_ptr<Batch>> pending;  // handed on, oldest first
  std::vector<std::unique_ptr<Batch>> spare;
  LineMaker maker;  // for the batches made here
  // Each on cache lines of its own: makers side by side, written by their threads at every
  // step, made the trace's lines 10 % more processor time.
  struct alignas(64) HelperMaker {
    LineMaker maker;
  };
  std::vector<HelperMaker> helperMakers;
  std::unique_ptr<OrderedWork<Batch>> makers;  // started with the first batch handed on
};

TraceWriter::TraceWriter(Output& out, bool json, bool flushSteps, const Charset& text)
    : out_(out), json_(json), flushSteps_(flushSteps), text_(text) {}

TraceWriter::~TraceWriter() = default;

TraceWriter::State& TraceWriter::Started() {
  if (!state_) state_ = std::make_unique<State>(out_, json_, flushSteps_, text_);
  return *state_;
}

void TraceWriter::NoteMessage(std::string_view cp932Text) {
  State& state = Started();
  state.WriteAll();
  state.pendingMessage = Cp932ToUtf8(cp932Text);
}

void TraceWriter::OnStep(const EvaluationStep& step) {
  Started().Add(step, step.kind == StepKind::Number && !ErrorFlagSet(), std::nullopt);
}

void TraceWriter::OnFault(const EvaluationStep& step, FpFault fault) {
  Started().Add(step, false, fault);
}

bool TraceWriter::TakesNumberSteps() const {
  return !flushSteps_;
}

void TraceWriter::OnNumberSteps(const NumberSteps& run) {
  Started().AddNumberSteps(run);
}

void TraceWriter::Finish() {
  if (state_) state_->WriteAll();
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

}  // namespace zanvel::cli
