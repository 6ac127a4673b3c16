// The trace's quoted text: nothing in it can reach a terminal as a control sequence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/trace.h"
#include "engine/run.h"
#include "platform/cp932.h"

namespace {

using zanvel::cli::EscapeQuoted;

TEST(TraceEscape, ControlsQuotesAndInvalidBytes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"1 たす", "1 たす"},
      {"\"a\\b\"", "\\\"a\\\\b\\\""},
      {std::string("\0\x1b\x1f\x7f", 4), "\\x00\\x1b\\x1f\\x7f"},
      {" ~", " ~"},
      // C1 code points as UTF-8, at both ends of the range, and the first character beyond.
      {"\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "\\u0080\\u009b\\u009f\xC2\xA0"},
      // Bytes that begin no valid character: stray continuation, overlong lead, cut off.
      {"\x80\xC0\x80", "\\x80\\xc0\\x80"},
      {"a\xE3\x81", "a\\xe3\\x81"},
      {"\xE3\x81\x82\xF0\x9F\x98", "\xE3\x81\x82\\xf0\\x9f\\x98"},
      {"\xF5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
      {"\xC2", "\\xc2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeQuoted(c.in), c.out) << c.in;
}

// The writer, or (`runs` false) the writer told every step on its own also where the loop
// would read ahead.
class Writer : public zanvel::cli::TraceWriter {
 public:
  Writer(zanvel::cli::Output& out, bool json, bool flushSteps, const zanvel::Charset& charset,
         bool runs)
      : TraceWriter(out, json, flushSteps, charset), runs_(runs) {}
  bool TakesNumberSteps() const override { return runs_ && TraceWriter::TakesNumberSteps(); }

 private:
  bool runs_;
};

// The trace of a run as the writer writes it into a file: every step on its own as for a
// terminal (`flushSteps`), or in batches, made into lines by helper threads for a long run;
// `runs` false: without the runs a loop that reads ahead tells.
std::string Trace(const std::string& cp932, bool json, bool flushSteps,
                  const zanvel::Charset& charset, bool runs = true) {
  std::FILE* file = std::tmpfile();
  std::string written;
  {
    zanvel::cli::Output out(dup(fileno(file)));
    Writer trace(out, json, flushSteps, charset, runs);
    zanvel::RunOptions options;
    options.observer = &trace;
    options.sink = [&](std::string_view message) { trace.NoteMessage(message); };
    zanvel::RunCalculation(cp932, options);
    trace.Finish();
    out.Close();
  }
  std::rewind(file);
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    written.append(buffer, n);
  std::fclose(file);
  return written;
}

// Two traces the same; where they differ, the line where they part.
void ExpectSameTrace(const std::string& trace, const std::string& expected,
                     const std::string& what) {
  if (trace == expected) return;
  const auto parted = std::mismatch(trace.begin(), trace.end(), expected.begin(), expected.end());
  const std::size_t at = static_cast<std::size_t>(parted.first - trace.begin());
  const std::size_t line = trace.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line == std::string::npos ? 0 : line + 1;
  ADD_FAILURE() << what << ": sizes " << trace.size() << " and " << expected.size()
                << ", parted at byte " << at << ":\n"
                << trace.substr(from, 200) << "\nwhere expected:\n"
                << expected.substr(from, 200);
}

// A long run, many batches of steps: numbers pushed onto a stack deeper than is shown and
// taken by keywords, comments and dropped characters, ended by a fault, by a message or by
// the text's end. Its trace in batches is the trace of every step made on its own, in every
// form.
TEST(TraceWriter, ALongTraceInBatchesIsTheTraceStepByStep) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += std::to_string(i % 7) + " と " + std::to_string(i) + ".5 を たす {注" +
            std::to_string(i) + "} ー";
    if (i % 3 == 0) text += "2 の 平方根 ";
    if (i % 100 == 0) text += "合計 ";  // takes the whole stack
  }
  const zanvel::Charset utf8("UTF-8");
  const zanvel::Charset eucJp("EUC-JP");
  for (const char* end : {" 1E+4932 1E+4932 たす 1", " ご破算 たす 1", " 1 2"}) {
    const std::string cp932 = zanvel::Utf8ToCp932(text + end);
    for (const bool json : {false, true}) {
      for (const zanvel::Charset* charset : {&utf8, &eucJp}) {
        const std::string stepByStep = Trace(cp932, json, true, *charset);
        EXPECT_GT(stepByStep.size(), 1000000u);
        ExpectSameTrace(Trace(cp932, json, false, *charset), stepByStep,
                        end + std::string(json ? " json " : " text ") + charset->Name());
      }
    }
  }
}

// A text large enough to be read ahead, whose numbers and dropped characters the writer takes
// in runs: its trace is the trace of every step told on its own, with a message or a fault in a
// later run, lead bytes before numbers and at the end, and comments and keywords between the runs.
TEST(TraceWriter, RunsReadAheadAreTracedStepByStep) {
  std::string text;
  for (int i = 0; text.size() < (17u << 17); ++i) {
    text += std::to_string(i % 9) + (i % 5 == 0 ? "　を\t" : " ") + std::to_string(i) + ".25 ";
    if (i % 997 == 0) text += "たす {注" + std::to_string(i) + "} ";
    if (i % 20011 == 0) text += "合計 ";
  }
  const zanvel::Charset utf8("UTF-8");
  const zanvel::Charset eucJp("EUC-JP");
  const std::string cp932 = zanvel::Utf8ToCp932(text);
  const std::string lead =
      "\x81"
      "1 \x9f";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"to the end", cp932 + lead + "\x81"},
      {"a message", cp932 + zanvel::Utf8ToCp932(" 1.2.3 4")},
      {"a fault", cp932 + zanvel::Utf8ToCp932(" 1E+4932 1E+4932 たす 1")},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      for (const zanvel::Charset* charset : {&utf8, &eucJp}) {
        // JSON is UTF-8 whatever the text's set; each form once with a message.
        if ((json && charset == &eucJp) || ((json || charset == &eucJp) && &c != &cases[1]))
          continue;
        const std::string stepByStep = Trace(c.text, json, false, *charset, false);
        EXPECT_GT(stepByStep.size(), 30000000u);
        ExpectSameTrace(Trace(c.text, json, false, *charset), stepByStep,
                        c.name + std::string(json ? " json " : " text ") + charset->Name());
      }
    }
  }
}

}  // namespace
