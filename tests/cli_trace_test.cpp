// The trace's quoted text: nothing in it can reach a terminal as a control sequence.
#include <gtest/gtest.h>

#include <string>

#include "cli/trace.h"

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

}  // namespace
