// zanvel-calc: the calculator's engine for terminals and scripts.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/explain.h"
#include "cli/help.h"
#include "cli/input.h"
#include "cli/interactive.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/stopping.h"
#include "cli/trace.h"
#include "cli/words.h"
#include "engine/messages.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/extended.h"
#include "platform/message.h"

namespace {

using namespace zanvel::cli;

constexpr int kExitMessage = 1;
constexpr int kExitUsage = 2;  // also every input, output or memory failure
constexpr int kExitFault = 3;
constexpr int kExitStopped = 4;

void Fail(const std::string& message) {
  ReportError("zanvel-calc: " + message + "\n");
}

struct Options {
  std::vector<std::string> expressions;
  std::vector<std::string> files;  // "-" is standard input
  // The character set of the files and standard input (--encoding, --cp932); none: the
  // locale's. The -e texts are always in the locale's.
  std::optional<zanvel::Charset> encoding;
  bool stack = false;
  bool eachLine = false;
  bool json = false;
  bool trace = false;
  bool explain = false;  // print the reading, calculate nothing
  bool strict = false;   // unread text is an error
  bool quiet = false;    // no warnings on standard error
  double timeLimit = 0;  // seconds; 0: none
  std::size_t maxInput = std::numeric_limits<std::size_t>::max();
};

// Warnings on standard error: this many for one calculation, then how many more.
constexpr std::size_t kWarningsShown = 5;

// Runs calculations and writes their results.
class Calculator {
 public:
  // `flushEachRun`: every run's results go out as soon as they are complete. `locale`: the
  // character set of messages and of the text trace.
  // `eachLine`: every line is its own run.
  Calculator(const Options& options, Output& out, bool eachLine, bool flushEachRun,
             const zanvel::Charset& locale)
      : options_(options),
        out_(out),
        limit_(options.timeLimit),
        eachLine_(eachLine),
        flushEachRun_(flushEachRun),
        locale_(locale) {}

  // Whether the next runs need their warnings: for standard error, or for --json.
  bool WantsWarnings() const { return options_.json || !options_.quiet; }

  // The warnings about the text of the next run, and the number of its line when each line is
  // a calculation of its own.
  void Warn(std::vector<PlacedWarning> warnings, std::optional<std::size_t> line = std::nullopt) {
    warnings_ = std::move(warnings);
    line_ = line;
  }
  // The same, found by `find(stop)` as the next run starts: the time limit covers the search,
  // and a request of `stop` ends it (CalculationStopped) as it ends the calculation.
  void Warn(std::function<FoundWarnings(const zanvel::StopSource*)> find,
            std::optional<std::size_t> line = std::nullopt) {
    find_ = std::move(find);
    line_ = line;
  }

  // Whether the last run was refused by --strict, cleared by asking.
  bool TakeRefused() { return std::exchange(refused_, false); }

  // --strict over text that is not calculated here (every line checked before the first
  // runs): the warnings found by `find(stop)`, inside the armed limit and reported as
  // errors. Returns 0 when there are none, kExitMessage when there are, kExitStopped (or
  // throws Interrupted) when the search was stopped.
  int Check(std::function<FoundWarnings(const zanvel::StopSource*)> find) {
    find_ = std::move(find);
    std::optional<TimeLimit::Armed> armed(std::in_place, limit_);
    const bool searched = Search();
    armed.reset();
    if (!searched) return Stopped();
    if (warnings_.empty()) return 0;
    Refuse();
    return kExitMessage;
  }

  // One calculation run over CP932 text without line breaks; returns its exit status. Throws
  // Interrupted when a stop signal came before or during the run, once what is finished of
  // it is written.
  //
  // With --strict the warnings are errors: found (inside the armed limit), they are reported
  // and nothing is calculated (kExitMessage); a search that was stopped calculates nothing
  // either and ends as a stopped run.
  int Run(std::string_view text) { return Run(text, nullptr); }
  // The same over CP932 lines with their CR and LF bytes, in a buffer of the run's own: the
  // engine drops the breaks as it reads.
  int RunLines(char* lines, std::size_t size) { return Run({lines, size}, lines); }

 private:
  int Run(std::string_view text, char* lines) {
    // Armed before the warnings are found: the limit and the stop signals hold for both.
    std::optional<TimeLimit::Armed> armed(std::in_place, limit_);
    const bool searched = Search();
    if (options_.strict && !searched) {
      armed.reset();
      return Stopped();
    }
    if (options_.strict && !warnings_.empty()) {
      armed.reset();
      Refuse();
      return kExitMessage;
    }
    if (!options_.json && !options_.quiet && !warnings_.empty()) {
      std::string lines;
      for (std::size_t i = 0; i < warnings_.size() && i < kWarningsShown; ++i)
        lines += "zanvel-calc: " + warnings_[i].Report() + "\n";
      if (const std::size_t all = warnings_.size() + moreWarnings_; all > kWarningsShown) {
        lines += "zanvel-calc: and " + std::to_string(all - kWarningsShown) + " more warnings\n";
      }
      Report(lines);
    }
    TraceWriter trace(out_, options_.json, out_.ToTerminal(), locale_);
    zanvel::RunOptions run;
    run.observer = options_.trace ? &trace : nullptr;
    run.stop = &CommandStop();
    run.sink = [&](std::string_view cp932) {
      if (options_.trace) trace.NoteMessage(cp932);
      Report(zanvel::MessageLine(zanvel::Cp932ToUtf8(cp932)));
    };
    zanvel::RunOutcome outcome;
    {
      // After the timer is armed: a signal that came before it ends the program here, one from
      // here on is met by the run through the request it leaves.
      CheckInterrupted();
      // The trace is written as it happens, so the object begins with it; without it, nothing
      // of the object is written before the whole of it is known.
      if (options_.json && options_.trace) WriteTraceHead();
      outcome = lines != nullptr ? zanvel::RunCalculationInPlace(lines, text.size(), run)
                                 : zanvel::RunCalculation(text, run);
      armed.reset();
    }
    if (options_.trace) trace.Finish();
    const std::optional<zanvel::FpFault> fault = outcome.fault;
    // A signal that came after the run's last stop check leaves the run finished.
    const int signal = outcome.stopped ? StopSignal() : 0;
    if (fault) Report(zanvel::MessageLine(zanvel::FaultText(*fault)));
    if (outcome.stopped && signal == 0) Report("zanvel-calc: time limit reached\n");
    if (options_.json) {
      out_.Write(JsonObject(outcome, !outcome.stopped ? ""
                                     : signal != 0    ? "interrupted"
                                                      : "time-limit"));
    } else if (signal == 0) {  // an interrupted run has no answer
      out_.Write(outcome.answer);
      out_.Put('\n');
      if (options_.stack) {
        zanvel::ShownStackReader stack(outcome);
        for (std::string value; stack.Next(value);) {
          out_.Write(value);
          out_.Put('\n');
        }
      }
      // A blank line ends each line's answer and stack: no stack value is empty, so the next
      // line's answer is told apart from them.
      if (options_.stack && eachLine_) out_.Put('\n');
    }
    out_.Commit();
    warnings_.clear();
    moreWarnings_ = 0;
    if (signal != 0) throw Interrupted{signal};
    if (flushEachRun_) out_.Flush();
    if (outcome.stopped) return kExitStopped;
    if (fault) return kExitFault;
    return outcome.failed || !outcome.messages.empty() ? kExitMessage : 0;
  }

  // The warnings of the next run, when a search for them was asked (Warn with a function):
  // false when a stop request ended the search, none kept then.
  bool Search() {
    if (!find_) return true;
    bool finished = true;
    try {
      FoundWarnings found = find_(&CommandStop());
      warnings_ = std::move(found.kept);
      moreWarnings_ = found.more;
    } catch (const zanvel::CalculationStopped&) {
      // Unfinished: none shown. Without --strict the calculation that follows meets the
      // request, which stays, and ends as a stopped one does.
      warnings_.clear();
      moreWarnings_ = 0;
      finished = false;
    }
    find_ = nullptr;
    return finished;
  }

  // A stopped search under --strict: nothing calculated, ended as a stopped run is.
  int Stopped() {
    warnings_.clear();
    if (const int signal = StopSignal(); signal != 0) throw Interrupted{signal};
    Report("zanvel-calc: time limit reached\n");
    if (options_.json) {
      zanvel::RunOutcome outcome;
      outcome.stopped = true;
      if (options_.trace) WriteTraceHead();
      out_.Write(JsonObject(outcome, "time-limit"));
    }
    out_.Commit();
    return kExitStopped;
  }

  // --strict with warnings: each as an error on standard error, and with --json the object of
  // a run that calculated nothing.
  void Refuse() {
    out_.Flush();
    for (const PlacedWarning& w : warnings_)
      ReportError(locale_.FromUtf8("zanvel-calc: " + w.Report() + "\n"));
    if (options_.json) {
      std::string json;
      JsonWriter w(json);
      w.Object().Key("answer").String("").Key("bits").Array().Close();
      w.Key("error").String("strict").Key("fault").Null();
      WriteLine(w);
      w.Key("messages").Array().Close().Key("stack").Array().Close();
      WriteWarnings(w);
      w.Close();
      json += '\n';
      out_.Write(json);
      out_.Commit();
    }
    warnings_.clear();
    refused_ = true;
  }

  // A line on standard error, after what standard output holds so far, so that a terminal
  // shows both in the order they happened.
  void Report(const std::string& utf8) {
    out_.Flush();
    ReportError(locale_.FromUtf8(utf8));
  }

  // The start of an object that begins with the trace, which is written as it happens.
  void WriteTraceHead() {
    std::string head;
    JsonWriter(head).Object().Key("trace").Array();
    out_.Write(head);
  }

  // The object (its end, behind the trace's array) as one text.
  std::string JsonObject(const zanvel::RunOutcome& outcome, std::string_view stopped) const {
    std::string json;
    JsonWriter w(json, options_.trace ? "{[" : "");
    if (options_.trace) {
      w.Close();
    } else {
      w.Object();
    }
    w.Key("answer").String(outcome.answer).Key("bits").Array();
    WriteValues(w, outcome, zanvel::ValueNotation::Bits);
    w.Close().Key("fault");
    if (outcome.fault) {
      w.String(zanvel::FaultName(*outcome.fault));
    } else {
      w.Null();
    }
    WriteLine(w);
    w.Key("messages").Array();
    for (const std::string& message : outcome.messages)
      w.String(zanvel::Cp932ToUtf8(message));
    w.Close().Key("stack").Array();
    WriteValues(w, outcome, zanvel::ValueNotation::General);
    w.Close();
    if (!stopped.empty()) w.Key("stopped").String(stopped);
    WriteWarnings(w);
    w.Close();
    json += '\n';
    return json;
  }

  // "line" for a line of its own, behind "fault".
  void WriteLine(JsonWriter& w) const {
    if (line_) w.Key("line").Number(static_cast<std::int64_t>(*line_));
  }

  // The warnings array, at the end of an object.
  void WriteWarnings(JsonWriter& w) const {
    w.Key("warnings").Array();
    for (const PlacedWarning& pw : warnings_) {
      w.Object().Key("column").Number(static_cast<std::int64_t>(pw.column));
      w.Key("hint").String(pw.hint).Key("line").Number(static_cast<std::int64_t>(pw.line));
      w.Key("text").String(pw.text).Close();
    }
    w.Close();
  }

  // The stack's values as the outcome shows them, top first.
  static void WriteValues(JsonWriter& w, const zanvel::RunOutcome& outcome,
                          zanvel::ValueNotation notation) {
    zanvel::ShownStackReader stack(outcome, notation);
    for (std::string value; stack.Next(value);)
      w.PlainString(value);
  }

  const Options& options_;
  Output& out_;
  TimeLimit limit_;
  bool eachLine_;
  bool flushEachRun_;
  const zanvel::Charset& locale_;
  std::vector<PlacedWarning> warnings_;
  std::function<FoundWarnings(const zanvel::StopSource*)> find_;
  std::size_t moreWarnings_ = 0;  // found beyond those in warnings_
  std::optional<std::size_t> line_;
  bool refused_ = false;
};

// How the input is taken in.
enum class Mode {
  Joined,    // every input joined into one calculation
  EachLine,  // every line its own calculation, answered as it arrives
};

Mode ChooseMode(const Options& options) {
  const bool fromStdin = options.expressions.empty() && options.files.empty();
  return options.eachLine || (fromStdin && isatty(STDIN_FILENO)) ? Mode::EachLine : Mode::Joined;
}

// The -e texts as one input, one line each. They count against --max-input.
void AppendExpressions(const Options& options, Source& source, Block& block) {
  for (const std::string& e : options.expressions) {
    source.Count(e.size());
    block.Reserve(e.size() + 1);
    std::memcpy(block.End(), e.data(), e.size());
    block.Grow(e.size());
    *block.End() = '\n';
    block.Grow(1);
  }
}

// The byte order mark (U+FEFF) in the input's character set, or nothing where the set cannot
// hold it. An input that begins with it is the text behind it: the mark is no character of
// the sentence and takes no column. ("UTF-16" reads its own mark.)
std::string ByteOrderMark(const zanvel::Charset& charset) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  std::string mark = charset.FromUtf8(kMark);
  return charset.ToUtf8(mark) == kMark ? mark : std::string();
}

// Read one named input (a file or "-") completely into the block, without a byte order mark
// (`mark`) at its start.
void ReadInput(Source& source, const std::string& name, Block& block, std::string_view mark) {
  const int fd = Source::Open(name);
  const std::size_t start = block.Size();
  try {
    source.ReadAll(fd, Source::DisplayName(name), block);
  } catch (...) {
    if (fd != STDIN_FILENO) ::close(fd);
    throw;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  const std::string_view read = block.View().substr(start);
  if (!mark.empty() && read.starts_with(mark)) {
    std::memmove(block.Data() + start, block.Data() + start + mark.size(),
                 read.size() - mark.size());
    block.Shrink(block.Size() - mark.size());
  }
}

// The whole input as it was written, its lines kept. `charset`: that of the -e texts, or of
// the files.
WrittenText ReadWritten(const Options& options, const zanvel::Charset& charset, Source& source) {
  WrittenText text;
  const std::string mark = ByteOrderMark(charset);
  // With where the conversion lost characters, where it says (UTF-8, and CP932 which loses
  // none).
  const auto addText = [&](const std::string& shown, std::string_view bytes) {
    std::vector<zanvel::LostCharacter> lost;
    if (charset.IsUtf8()) {
      text.AddInput(shown, zanvel::Utf8ToCp932(bytes, lost), 1, &lost);
    } else {
      text.AddInput(shown, charset.ToCp932(bytes), 1, charset.IsCp932() ? &lost : nullptr);
    }
  };
  const auto add = [&](const std::string& name, const std::string& shown) {
    Block block;
    ReadInput(source, name, block, mark);
    addText(shown, block.View());
  };
  if (!options.expressions.empty()) {
    Block block;
    AppendExpressions(options, source, block);
    addText("", block.View());
  } else if (options.files.empty()) {
    add("-", "");
  }
  for (const std::string& name : options.files)
    add(name, name);
  return text;
}

int RunJoined(const Options& options, const zanvel::Charset& charset, Calculator& calculator,
              Source& source) {
  Block block;
  // The line breaks are kept as the bytes arrive and dropped from the CP932 text, by the engine
  // as it reads it (in the input's own bytes a UTF-16 character may hold a CR or LF byte), or
  // with warnings as they are found, so that these can be placed by line.
  const bool warned = calculator.WantsWarnings();
  AppendExpressions(options, source, block);
  const std::string mark = ByteOrderMark(charset);
  std::vector<InputExtent> inputs;
  if (!options.expressions.empty()) inputs.push_back({"", block.Size()});
  if (options.expressions.empty() && options.files.empty()) {
    ReadInput(source, "-", block, mark);
    inputs.push_back({"", block.Size()});
  }
  for (const std::string& name : options.files) {
    ReadInput(source, name, block, mark);
    inputs.push_back({name, block.Size()});
  }
  if (warned) {
    // Each input in CP932, its lines kept: converted where it stands where the CP932 text is
    // never longer, else into a text of its own.
    std::string converted;
    char* text = block.Data();
    // Where the conversion lost characters: known for UTF-8 and CP932 (which loses none).
    std::optional<std::vector<zanvel::LostCharacter>> lost;
    if (charset.IsUtf8() || charset.IsCp932()) lost.emplace();
    if (charset.IsUtf8()) {
      std::size_t start = 0, end = 0;
      for (InputExtent& input : inputs) {
        const std::size_t first = lost->size();
        const std::size_t n =
            zanvel::Utf8ToCp932InPlace(block.Data() + start, input.end - start, &*lost);
        for (std::size_t i = first; i < lost->size(); ++i)
          (*lost)[i].at += end;
        if (end != start) std::memmove(block.Data() + end, block.Data() + start, n);
        start = input.end;
        end += n;
        input.end = end;
      }
    } else if (!charset.IsCp932()) {
      std::size_t start = 0;
      for (InputExtent& input : inputs) {
        converted += charset.ToCp932(block.View().substr(start, input.end - start));
        start = input.end;
        input.end = converted.size();
      }
      block.Release();
      text = converted.data();
    }
    const std::size_t size = inputs.empty() ? 0 : inputs.back().end;
    // The lines are joined as the warnings are found, inside the run: the time limit and the
    // stop signals cover the search, and the text is joined however the search ends.
    const std::string_view joined(text, JoinedSize(std::string_view(text, size)));
    calculator.Warn([&, text](const zanvel::StopSource* stop) {
      return JoinFindingWarnings(text, inputs, options.json ? 0 : kWarningsShown, stop,
                                 lost ? &*lost : nullptr);
    });
    return calculator.Run(joined);
  }
  if (charset.IsCp932()) return calculator.RunLines(block.Data(), block.Size());
  if (charset.IsUtf8()) {
    // Converted where it stands: the CP932 text is never longer, and no second copy is made.
    block.Shrink(zanvel::Utf8ToCp932InPlace(block.Data(), block.Size()));
    return calculator.RunLines(block.Data(), block.Size());
  }
  std::string text = charset.ToCp932(block.View());
  block.Release();
  return calculator.RunLines(text.data(), text.size());
}

// Splits CP932 text, fed piece by piece, into lines and hands each to `line` with its number
// (from 1 within its input); with `last`, the unfinished rest is a line too.
class LineFeeder {
 public:
  template <class F>
  void Feed(std::string_view text, bool last, F&& line) {
    const auto numbered = [&](std::string_view l) { line(l, ++number_); };
    const std::size_t used = splitter_.Feed(text, numbered);
    if (last) {
      splitter_.Finish(text.substr(used), numbered);
      number_ = 0;  // the next input counts from 1
    }
  }

 private:
  LineSplitter splitter_;
  std::size_t number_ = 0;
};

// Runs the calculations of the lines in CP932 text, fed piece by piece; with `last`, the
// unfinished rest is a line too. `name`: the input's, where warnings name it.
// The lost characters of `lost` (in offsets of `text`) that lie in `line`, a part of `text`, in
// offsets of the line; none when not known.
std::optional<std::vector<zanvel::LostCharacter>> LostIn(
    std::string_view text, std::string_view line, const std::vector<zanvel::LostCharacter>* lost) {
  if (lost == nullptr) return std::nullopt;
  const auto from = static_cast<std::size_t>(line.data() - text.data());
  std::vector<zanvel::LostCharacter> in;
  for (const zanvel::LostCharacter& l : *lost) {
    if (l.at >= from && l.at < from + line.size()) in.push_back({l.at - from, l.original});
  }
  return in;
}

class LineRunner {
 public:
  explicit LineRunner(Calculator& calculator) : calculator_(calculator) {}

  // `lost`: where the conversion lost characters in `text`, in its offsets; null: not known.
  void Run(std::string_view text, bool last, std::string_view name = {},
           const std::vector<zanvel::LostCharacter>* lost = nullptr) {
    feeder_.Feed(text, last, [&](std::string_view l, std::size_t number) {
      // Kept until the run below has searched the line.
      std::optional<std::vector<zanvel::LostCharacter>> lineLost;
      if (calculator_.WantsWarnings()) {
        lineLost = LostIn(text, l, lost);
        calculator_.Warn(
            [&](const zanvel::StopSource* stop) {
              return LineWarnings(l, name, number, 0, stop, lineLost ? &*lineLost : nullptr);
            },
            number);
      }
      if (calculator_.Run(l) == kExitStopped) stopped_ = true;
    });
  }
  int Status() const { return stopped_ ? kExitStopped : 0; }

 private:
  Calculator& calculator_;
  LineFeeder feeder_;
  bool stopped_ = false;
};

// The text of one input (a file or "-") in CP932 as it arrives: `text(cp932, last, lost)` gets
// every piece that ends in a line break, and the rest at the end, with where the conversion
// lost characters in it (offsets of the piece; null where not known). What is held is the
// longest line, not the input.
template <class F>
void StreamInput(const std::string& name, const zanvel::Charset& charset, Source& source,
                 Output& out, F&& text) {
  constexpr std::size_t kPiece = 64 * 1024;
  const int fd = Source::Open(name);
  const std::string shown = Source::DisplayName(name);
  try {
    zanvel::Cp932Decoder decoder(charset);      // a character cut between two pieces stays whole
    std::string mark = ByteOrderMark(charset);  // cleared once the start is read
    std::string start;  // the first bytes, until they tell whether they are the mark
    Block piece;
    std::string pending;  // the CP932 text of lines not yet handed on
    // Where its conversion lost characters, in offsets of `pending`: known for UTF-8 and CP932.
    const bool lostKnown = charset.IsUtf8() || charset.IsCp932();
    std::vector<zanvel::LostCharacter> lost;
    std::vector<zanvel::LostCharacter>* const reported = lostKnown ? &lost : nullptr;
    bool ended = false;
    while (!ended) {
      piece.Shrink(0);
      piece.Reserve(kPiece);
      ended = source.ReadSome(fd, shown, piece) == 0;
      std::string_view bytes = piece.View();
      if (!mark.empty()) {
        start += bytes;
        if (start.size() < mark.size() && !ended) continue;
        bytes = std::string_view(start).substr(start.starts_with(mark) ? mark.size() : 0);
      }
      const std::size_t searched = pending.size();
      decoder.Feed(bytes, pending, reported);
      if (!mark.empty()) {
        start.clear();
        mark.clear();
      }
      // Only the new text is searched, so that a long line costs no second look at its start.
      const std::size_t lastBreak = std::string_view(pending).substr(searched).find_last_of("\r\n");
      if (lastBreak == std::string_view::npos) continue;
      const std::size_t end = searched + lastBreak + 1;
      text(std::string_view(pending).substr(0, end), false, reported);
      out.Flush();
      pending.erase(0, end);
      // Those behind go with their text, the rest move with it.
      const auto kept = std::find_if(lost.begin(), lost.end(),
                                     [end](const zanvel::LostCharacter& l) { return l.at >= end; });
      lost.erase(lost.begin(), kept);
      for (zanvel::LostCharacter& l : lost)
        l.at -= end;
    }
    decoder.Finish(pending, reported);
    text(std::string_view(pending), true, reported);  // the end of a file ends its last line
  } catch (...) {
    if (fd != STDIN_FILENO) ::close(fd);
    throw;
  }
  if (fd != STDIN_FILENO) ::close(fd);
}

// The lines of one input, each run as soon as it ends, so that the answers go out as they
// come.
void RunLinesOf(const std::string& name, const zanvel::Charset& charset, LineRunner& runner,
                Source& source, Output& out) {
  StreamInput(
      name, charset, source, out,
      [&](std::string_view text, bool last, const std::vector<zanvel::LostCharacter>* lost) {
        runner.Run(text, last, name == "-" ? "" : name, lost);
      });
}

// `charset`: that of the -e texts, or of the files and standard input.
int RunEachLine(const Options& options, const zanvel::Charset& charset, Calculator& calculator,
                Source& source, Output& out) {
  LineRunner runner(calculator);
  if (!options.expressions.empty()) {
    Block block;
    AppendExpressions(options, source, block);
    std::vector<zanvel::LostCharacter> lost;
    if (charset.IsUtf8()) {
      runner.Run(zanvel::Utf8ToCp932(block.View(), lost), true, {}, &lost);
    } else {
      runner.Run(charset.ToCp932(block.View()), true, {}, charset.IsCp932() ? &lost : nullptr);
    }
    return runner.Status();
  }
  if (options.files.empty()) RunLinesOf("-", charset, runner, source, out);
  for (const std::string& name : options.files)
    RunLinesOf(name, charset, runner, source, out);
  return runner.Status();
}

// --explain and --strict on a terminal: every line read, explained or checked, and answered as
// it is typed.
int RunReadEachLine(const Options& options, const zanvel::Charset& charset,
                    const zanvel::Charset& locale, Calculator& calculator, Source& source,
                    Output& out) {
  LineFeeder feeder;
  int status = 0;
  StreamInput(
      "-", charset, source, out,
      [&](std::string_view text, bool last, const std::vector<zanvel::LostCharacter>* lost) {
        feeder.Feed(text, last, [&](std::string_view line, std::size_t number) {
          if (options.explain) {
            WrittenText written;
            written.AddInput("", line, number);
            WriteExplanation(written, true, ColourWanted(), locale, out);
            out.Flush();
            return;
          }
          const std::optional<std::vector<zanvel::LostCharacter>> lineLost =
              LostIn(text, line, lost);
          calculator.Warn([&](const zanvel::StopSource* stop) {
            return LineWarnings(line, "", number, 0, stop, lineLost ? &*lineLost : nullptr);
          });
          if (calculator.Run(line) == kExitStopped) status = kExitStopped;
          if (calculator.TakeRefused() && status == 0) status = kExitMessage;
        });
      });
  return status;
}

// --explain and --strict: the whole input first, as it was written, then its reading; with
// --strict and nothing unread or misread, the calculations as without it. `charset`: that of
// the -e texts, or of the files; `locale`: that of what is written.
int RunRead(const Options& options, const zanvel::Charset& charset, const zanvel::Charset& locale,
            Calculator& calculator, Source& source, Output& out) {
  if (options.expressions.empty() && options.files.empty() && isatty(STDIN_FILENO)) {
    return RunReadEachLine(options, charset, locale, calculator, source, out);
  }
  const WrittenText text = ReadWritten(options, charset, source);
  const bool eachLine = ChooseMode(options) != Mode::Joined;
  if (options.explain) {
    WriteExplanation(text, eachLine, ColourWanted(), locale, out);
    return 0;
  }
  if (!eachLine) {
    calculator.Warn(
        [&](const zanvel::StopSource* stop) { return TextWarnings(text, false, stop); });
    return calculator.Run(text.Joined());
  }
  // Every line checked before the first is calculated.
  if (const int checked = calculator.Check(
          [&](const zanvel::StopSource* stop) { return TextWarnings(text, true, stop); });
      checked != 0) {
    return checked;
  }
  int status = 0;
  for (std::size_t i = 0; i < text.LineCount(); ++i) {
    if (calculator.WantsWarnings()) calculator.Warn(std::vector<PlacedWarning>{}, i + 1);
    if (calculator.Run(text.Line(i)) == kExitStopped) status = kExitStopped;
  }
  return status;
}

// `locale`: the character set of the user's locale.
int Execute(const Options& options, Output& out, const zanvel::Charset& locale) {
  const bool plain = !options.eachLine && !options.json && !options.trace && !options.encoding &&
                     !options.explain && !options.strict;
  if (plain && options.expressions.empty() && options.files.empty() && OnTerminal()) {
    InteractiveOptions session;
    session.stack = options.stack;
    session.timeLimit = options.timeLimit;
    session.maxInput = options.maxInput;
    if (const std::optional<int> status = RunInteractive(locale, session)) return *status;
  }
  CatchStopSignals();
  const Mode mode = ChooseMode(options);
  // With --each-line, answers reach a pipe or a terminal as their lines finish; a file (or
  // /dev/null) takes them in large writes.
  const bool eachLine = mode != Mode::Joined;
  Calculator calculator(options, out, eachLine, eachLine && out.Live(), locale);
  Source source(options.maxInput);
  const zanvel::Charset& input = !options.expressions.empty() ? locale
                                 : options.encoding           ? *options.encoding
                                                              : locale;
  if (options.explain || options.strict) {
    return RunRead(options, input, locale, calculator, source, out);
  }
  switch (mode) {
    case Mode::Joined:
      return RunJoined(options, input, calculator, source);
    case Mode::EachLine:
      return RunEachLine(options, input, calculator, source, out);
  }
  return 0;
}

// Write what is complete and close standard output; a failure there is the status.
int Finish(Output& out, int status) {
  try {
    out.Close();
  } catch (const WriteError& e) {
    Fail(std::string("cannot write the output: ") + std::strerror(e.error));
    return kExitUsage;
  }
  return status;
}

// The help's texts: a line break ends a paragraph, which the help wraps to fit 80 columns.
constexpr const char* kDescription =
    "Evaluates arithmetic written as Japanese sentences in postfix order, for example\n"
    "  zanvel-calc -e '3 と 4 を たす'   prints 7\n"
    "Numbers are pushed on a stack; each operation word pops its operands and pushes its "
    "result; every other character is dropped. Lines are joined with nothing between them and "
    "evaluated in one calculation run, unless --each-line is given (the default when standard "
    "input is a terminal).\n"
    "\n"
    "日本語の文で後置記法の計算をします。例: zanvel-calc -e '3 と 4 を たす' は 7 を表示します。"
    "数はスタックに積まれ、演算の語はその数を取り出して結果を積みます。ほかの文字は読み飛ばします。"
    "行はそのままつないで一度に計算します（--each-line "
    "では一行ずつ。端末からの入力ではこれが既定）。";

constexpr const char* kFooter =
    "Output: the answer on one line (then the stack, top first, with --stack, and with "
    "--each-line a blank line after each line's stack). Engine messages and floating-point "
    "faults go to standard error as \"Zanvel: <text>\".\n"
    "--json prints one object per run: answer, stack, bits (80-bit patterns), messages, fault; "
    "it is written whole after the run's messages (with --trace, keep standard error apart).\n"
    "--trace prints, before the answer, one line per step of the evaluation: what was consumed "
    "(comment, number and its value, keyword with its code and operation, or a dropped "
    "character), any message or fault, and the stack after it, top first (\"trace\" in JSON).\n"
    "--explain prints, instead of calculating, what the engine reads: one line per span, its "
    "line:column, kind (comment, number, word, quiet, unread), text, and the number's value, "
    "the word's operation or a hint for unread text (coloured on a terminal unless NO_COLOR).\n"
    "Unread text, and sentences that are read in full but probably mean something else "
    "(\"5 たす 2\", \"10-3\", \"3、4、5\"), are warned about on standard error as "
    "\"[FILE:]LINE:COLUMN: TEXT \"SPAN\" (hint)\", a few per calculation (-q: none); with --json "
    "in each object's \"warnings\". They change no answer and no exit status.\n"
    "--strict makes them errors: it reports them all and then calculates nothing (exit status "
    "1; with --json one object with \"error\"); input without any is calculated as usual. On a "
    "terminal, --strict and --explain read and answer line by line.\n"
    "A line ends at LF, CR LF or a lone CR. FILE - is standard input.\n"
    "Input, -e texts, messages and the text trace are in the locale's character set (LC_ALL, "
    "LC_CTYPE, LANG; C and POSIX are UTF-8), files and standard input in the --encoding one; "
    "JSON is UTF-8.\n"
    "Exit status: 0 no message, 1 a message was shown or --strict found a warning, 3 a "
    "floating-point fault, 4 the time limit was reached, 2 a usage, input, output or memory "
    "error; with --each-line 0 unless a line reached the time limit (4) or an error of status 2 "
    "occurred.\n"
    "SIGINT, SIGTERM and SIGHUP stop it: what is finished is written (with --json a whole "
    "object with \"stopped\": \"interrupted\"), and it ends by the signal itself (status 128 + the "
    "signal).\n"
    "At a terminal without -e, files, --each-line, --json, --trace, --encoding, --cp932, "
    "--explain and --strict, zanvel-calc is interactive: each line goes on with the stack the "
    "last one left; --stack, --time-limit and --max-input hold for each line.\n"
    "\n"
    "出力: 答えを一行（--stack では続けてスタックを上から）。メッセージと浮動小数点エラーは"
    "標準エラー出力に \"Zanvel: <文>\" の形で出ます。--json は計算ごとに JSON を一行出します。"
    "読めない文字や、別の意味に読める文は標準エラー出力に行と桁とヒントで警告します（-q で"
    "出しません）。--explain は計算せずに読み方を示します。--strict は警告を誤りとし、"
    "そのときは計算しません。\n"
    "文字はロケールの文字コードです（--encoding でファイルと標準入力のものを指定。JSON は "
    "UTF-8）。\n"
    "終了コード: 0 メッセージなし、1 メッセージあり（--strict では警告あり）、"
    "3 浮動小数点エラー、4 時間切れ、2 使い方・入力・出力・メモリの誤り、"
    "128 + N シグナル N で停止。\n"
    "端末からは対話モードになり、各行は前の行のスタックの上で計算します。--stack、--time-limit、"
    "--max-input は行ごとに効きます。";

// The options whose value is checked after the parse, as they were given.
// Each may be given more than once: every value is checked, and the last one holds.
struct CheckedValues {
  std::vector<std::string> timeLimit;
  std::vector<std::string> maxInput;
  std::vector<std::string> encoding;
  bool cp932 = false;
  CLI::Option* encodingOption = nullptr;
};

// An option of CheckedValues: one value each time it is given, all of them kept.
CLI::Option* AddCheckedOption(CLI::App& app, const std::string& name, const std::string& value,
                              std::vector<std::string>& values, const std::string& description) {
  return app.add_option(name, values, description)
      ->type_name(value)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

zanvel::Charset NamedCharset(std::string_view option, const std::string& name) {
  try {
    return zanvel::Charset(name);
  } catch (const zanvel::UnknownCharset&) {
    throw BadOptionValue{std::string(option), name, "not a character set that iconv knows"};
  }
}

void CheckValues(const CheckedValues& values, Options& options) {
  for (const std::string& value : values.timeLimit)
    options.timeLimit = ParseSeconds("--time-limit", value);
  for (const std::string& value : values.maxInput)
    options.maxInput = ParseByteCount("--max-input", value);
  for (const std::string& value : values.encoding)
    options.encoding = NamedCharset("--encoding", value);
  if (values.cp932) options.encoding = zanvel::Charset("CP932");
}

// The arguments as the parser gets them. "--name=" gives the option an empty value, where the
// parser would take the next argument instead: --expression= is the empty text, and an option
// that takes no empty value is reported here.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") options = false;
    if (!options || !arg.starts_with("--") || !arg.ends_with("=")) {
      args.emplace_back(arg);
      continue;
    }
    const std::string_view name = arg.substr(0, arg.size() - 1);
    if (name == "--expression") {
      args.emplace_back(name);
      args.emplace_back();
    } else if (name == "--time-limit") {
      ParseSeconds(name, "");
    } else if (name == "--max-input") {
      ParseByteCount(name, "");
    } else if (name == "--encoding") {
      NamedCharset(name, "");
    } else {
      args.emplace_back(arg);
    }
  }
  return args;
}

// The command lines of most runs, read without the option parser, whose set-up is most of a
// short run's own work: -e TEXT or --expression TEXT, names of files, and the flags that take
// no value and exclude none of these. True when the whole command line is of that kind and
// `options` holds it; false, with `options` untouched, for anything else (an option with its
// value in the same argument, a value that begins with "-", "--", a flag given twice, -e with
// files), which the parser then reads and reports as usual.
bool ReadCommonCommandLine(int argc, char** argv, Options& options) {
  static constexpr struct {
    std::string_view name;
    bool Options::*flag;
  } kFlags[] = {{"--stack", &Options::stack},   {"--each-line", &Options::eachLine},
                {"--json", &Options::json},     {"--trace", &Options::trace},
                {"--strict", &Options::strict}, {"-q", &Options::quiet},
                {"--quiet", &Options::quiet}};
  Options read;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.empty()) return false;
    if (arg[0] != '-') {
      read.files.emplace_back(arg);
      continue;
    }
    if (arg == "-e" || arg == "--expression") {
      if (i + 1 == argc || argv[i + 1][0] == '-' || argv[i + 1][0] == '\0') return false;
      read.expressions.emplace_back(argv[++i]);
      continue;
    }
    const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                    [&](const auto& f) { return f.name == arg; });
    if (flag == std::end(kFlags) || read.*(flag->flag)) return false;
    read.*(flag->flag) = true;
  }
  if (!read.expressions.empty() && !read.files.empty()) return false;
  options = std::move(read);
  return true;
}

// Fill `options` from the command line; a status when the program ends here instead (--help,
// --version, --words, a usage error). `locale`: the character set --help and --words are
// written in.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options, Output& out,
                                    const zanvel::Charset& locale) {
  if (ReadCommonCommandLine(argc, argv, options)) return std::nullopt;
  CLI::App app(kDescription, "zanvel-calc");
  app.footer(kFooter);
  FitHelp(app);
  app.set_help_flag("-h,--help", "Print this help and exit / 使い方を表示");
  app.set_version_flag("--version", std::string("zanvel-calc ") + ZANVEL_VERSION,
                       "Print the version and exit / 版を表示");
  bool words = false;
  app.add_flag("--words", words,
               "List every word with its reading, operands and an example, and exit / 言葉の一覧");
  CLI::Option* expression =
      app.add_option(
             "-e,--expression", options.expressions,
             "A line of sentence text (repeatable) instead of files / 計算文の一行（複数可）")
          ->allow_extra_args(false);
  app.add_option("files", options.files,
                 "Files of sentence text, - for standard input; standard input when none (not with "
                 "-e) / "
                 "入力ファイル（- は標準入力）")
      ->excludes(expression);
  CheckedValues values;
  values.encodingOption = AddCheckedOption(
      app, "--encoding", "NAME", values.encoding,
      "The character set of the files and standard input, any name iconv knows (iconv -l); the "
      "locale's by default / 入力の文字コード");
  app.add_flag("--cp932", values.cp932, "The same as --encoding CP932 / 入力は CP932")
      ->excludes(values.encodingOption);
  app.add_flag("--stack", options.stack, "Also print the stack, top first / スタックも表示");
  app.add_flag("--each-line", options.eachLine,
               "Every input line is its own calculation / 一行ごとに計算");
  app.add_flag("--json", options.json, "One JSON object per calculation / JSON で出力");
  app.add_flag("--trace", options.trace,
               "Show each step: what was read and the stack after it / 一歩ずつ表示");
  CLI::Option* strict =
      app.add_flag("--strict", options.strict,
                   "Warnings are errors: report each with its line, column and hint, and "
                   "calculate nothing (exit status 1) / 警告があれば計算しない");
  app.add_flag("-q,--quiet", options.quiet,
               "No warnings on standard error about unread text or sentences that probably mean "
               "something else / 警告を出さない");
  app.add_flag("--explain", options.explain,
               "Print what the engine reads, one span a line, and calculate nothing (not with "
               "--strict, --json, --trace, --stack) / "
               "読み方を表示")
      ->excludes(strict)
      ->excludes("--json")
      ->excludes("--trace")
      ->excludes("--stack");
  AddCheckedOption(app, "--time-limit", "SECONDS", values.timeLimit,
                   "End a calculation that runs longer than SECONDS, a positive number (exit "
                   "status 4) / 計算時間の上限");
  AddCheckedOption(app, "--max-input", "BYTES", values.maxInput,
                   "Read at most BYTES bytes of input, -e texts included; K, M or G may follow "
                   "(exit status 2 beyond) / 入力の上限");
  try {
    std::vector<std::string> args = Arguments(argc, argv);
    std::reverse(args.begin(), args.end());  // the parser takes them from the back
    app.parse(args);
    CheckValues(values, options);
    if (words) {
      out.Write(locale.FromUtf8(zanvel::cli::WordList()));
      return 0;
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, --version
      std::ostringstream text;
      std::ostringstream errors;
      app.exit(e, text, errors);
      out.Write(locale.FromUtf8(text.str()));
      return 0;
    }
    Fail(e.what());
    ReportError("Try 'zanvel-calc --help' for more information.\n");
    return kExitUsage;
  } catch (const BadOptionValue& bad) {
    Fail(Describe(bad));
    return kExitUsage;
  }
  return std::nullopt;
}

// `text` as one word for the shell, in single quotes.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A lone file that does not exist, whose name reads as a sentence: the text was meant to be
// calculated, and the next line says how.
void SuggestExpression(const Options& options, const ReadError& e) {
  if (options.files.size() != 1 || e.name != options.files[0] || e.error != ENOENT) return;
  try {
    if (!ReadsAsSentence(zanvel::Charset::OfLocale().ToCp932(e.name))) return;
  } catch (...) {
    return;  // no hint rather than a second failure
  }
  ReportError("zanvel-calc: to calculate the text itself: zanvel-calc -e " + ShellQuoted(e.name) +
              "\n");
}

}  // namespace

int main(int argc, char** argv) {
  Output out(STDOUT_FILENO);
  Options options;
  // No exception leaves main: every failure is reported on one line and ends with status 2.
  try {
    const zanvel::Charset locale = zanvel::Charset::OfLocale();
    if (const std::optional<int> status = ParseCommandLine(argc, argv, options, out, locale)) {
      return Finish(out, *status);
    }
    const int status = Execute(options, out, locale);
    CheckInterrupted();  // one that came after the last calculation's end
    return Finish(out, status);
  } catch (const Interrupted& stop) {
    // What is finished is written; then the message, after it on a terminal; then the end by
    // the signal itself, unless the output failed.
    const int status = Finish(out, 128 + stop.signal);
    ReportError("zanvel-calc: interrupted\n");
    if (status == 128 + stop.signal) EndBySignal(stop.signal);
    return status;
  } catch (const WriteError& e) {
    Fail(std::string("cannot write the output: ") + std::strerror(e.error));
    return kExitUsage;
  } catch (const ReadError& e) {
    Fail("cannot read " + e.name + ": " + std::strerror(e.error));
    SuggestExpression(options, e);
  } catch (const InputTooLong& e) {
    Fail("the input is longer than --max-input " + std::to_string(e.limit) + " bytes");
  } catch (const std::bad_alloc&) {
    zanvel::ClearStack();  // gives the memory back, so the report below can be written
    ReportError("zanvel-calc: out of memory\n");
  } catch (const std::exception& e) {
    Fail(e.what());
  } catch (...) {
    Fail("unexpected failure");
  }
  // What earlier calculations wrote is complete and kept; the failed one's part is dropped.
  out.DropPartial();
  return Finish(out, kExitUsage);
}
