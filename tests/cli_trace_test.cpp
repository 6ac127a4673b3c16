// The trace's quoted text: nothing in it can reach a terminal as a control sequence.
#include <gtest/gtest.h>
#include <unistd.h>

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

// The trace of a run as the writer writes it into a file: every step on its own as for a
// terminal (`flushSteps`), or in batches, made into lines by helper threads for a long run.
std::string Trace(const std::string& cp932, bool json, bool flushSteps,
                  const zanvel::Charset& charset) {
  std::FILE* file = std::tmpfile();
  std::string written;
  {
    zanvel::cli::Output out(dup(fileno(file)));
    zanvel::cli::TraceWriter trace(out, json, flushSteps, charset);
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
        EXPECT_EQ(Trace(cp932, json, false, *charset), stepByStep)
            << end << (json ? " json " : " text ") << charset->Name();
      }
    }
  }
}

}  // namespace
