// Platform stand-ins: constants' bit patterns, fault detection, truncation, CP932, messages.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "platform/cp932.h"
#include "platform/extended.h"
#include "platform/fpfault.h"
#include "platform/message.h"

namespace zanvel {
namespace {

TEST(Constants, BitPatterns) {
  EXPECT_EQ(ExtendedBits(constants::kE), "4000 ADF85458A2BB4A9A");
  EXPECT_EQ(ExtendedBits(constants::kPi), "4000 C90FDAA22168C235");
  EXPECT_EQ(ExtendedBits(constants::kOneNinetieth), "3FF8 B60B60B60B60B60B");
  EXPECT_EQ(ExtendedBits(constants::kHalfPi), "3FFF C90FDAA22168C235");
  EXPECT_EQ(ExtendedBits(constants::kInvPi), "3FFD A2F9836E4E44152A");
  EXPECT_EQ(ExtendedBits(7), "4001 E000000000000000");
  EXPECT_EQ(ExtendedBits(-0.0L), "8000 0000000000000000");
}

// Values the compiler cannot see through, so the arithmetic happens at run time.
Extended Opaque(Extended v) {
  volatile Extended keep = v;
  return keep;
}

FpFault FaultOf(Extended (*compute)()) {
  ClearFpFlags();
  try {
    CheckFpFlags(compute());
  } catch (const FloatingPointFault& f) {
    return f.Kind();
  }
  ADD_FAILURE() << "no fault raised";
  return FpFault::InvalidOperation;
}

TEST(FloatingPointFaults, EachFaultIsNamed) {
  EXPECT_EQ(FaultOf([] { return Opaque(LDBL_MAX) * Opaque(2); }), FpFault::Overflow);
  EXPECT_EQ(FaultOf([] { return Opaque(1) / Opaque(0); }), FpFault::DivisionByZero);
  EXPECT_EQ(FaultOf([] { return Opaque(0) / Opaque(0); }), FpFault::InvalidOperation);
}

TEST(FloatingPointFaults, InexactAndUnderflowAreNoFaults) {
  ClearFpFlags();
  EXPECT_NO_THROW(CheckFpFlags(Opaque(1) / Opaque(3)));
  EXPECT_NO_THROW(CheckFpFlags(Opaque(LDBL_TRUE_MIN) / Opaque(4)));
  EXPECT_NO_THROW(CheckFpFlags(Opaque(LDBL_MIN) * Opaque(0.25L)));
}

TEST(FloatingPointFaults, ClearForgetsEarlierFlags) {
  ClearFpFlags();
  (void)(Opaque(1) / Opaque(0));
  ClearFpFlags();
  EXPECT_NO_THROW(CheckFpFlags(Opaque(2) + Opaque(2)));
}

TEST(TruncToInt32, RangeIsTestedAfterTruncation) {
  struct Case {
    Extended v;
    std::int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{2147483647.9L, 2147483647},
                                         {-2147483648.9L, -2147483647 - 1},
                                         {-0.5L, 0},
                                         {5.9L, 5},
                                         {-5.9L, -5}}) {
    EXPECT_EQ(TruncToInt32(c.v), c.expected) << static_cast<double>(c.v);
  }
  for (const Extended v : {2147483648.0L, -2147483649.0L, 3E9L, 1E300L, -LDBL_MAX}) {
    try {
      TruncToInt32(v);
      ADD_FAILURE() << "accepted " << static_cast<double>(v);
    } catch (const FloatingPointFault& f) {
      EXPECT_EQ(f.Kind(), FpFault::InvalidOperation);
    }
  }
}

TEST(Cp932, ConvertsJapaneseBothWays) {
  EXPECT_EQ(Utf8ToCp932("たす"), "\x82\xBD\x82\xB7");
  EXPECT_EQ(Utf8ToCp932("°"), "\x81\x8B");
  EXPECT_EQ(Utf8ToCp932("ﾍﾙﾌﾟ"), "\xCD\xD9\xCC\xDF");
  EXPECT_EQ(Cp932ToUtf8("\x82\xBD\x82\xB7 3"), "たす 3");
}

// Runs of ASCII bytes are copied without iconv; what iconv gets between them must convert as
// it would inside the whole text, also where a broken sequence meets an ASCII byte.
TEST(Cp932, CopyingAsciiRunsGivesWhatIconvGives) {
  const std::string longAscii(40, 'a');
  std::string longJapanese;  // more than the 64 KiB that iconv converts at a time
  for (int i = 0; i < 30000; ++i)
    longJapanese += i % 1000 == 999 ? "\xF0\x9F\x98\x80" : "合";
  for (const std::string& text : std::vector<std::string>{
           "3 と 4 を たす",
           "1\xE3\x81"
           "2",
           "\xE3\x81" + longAscii + "\xE3", "😀 😀" + longAscii + "😀", longAscii + "合計" + longAscii,
           longJapanese, "1 " + longJapanese + "\xE3\x81", "\xFF" + longAscii + "\xC2",
           "たす\x80 1 2" + longAscii,
           std::string("\0\x7F\x01 ", 4) + "\u2212" + longAscii + "\uFF0D"}) {
    EXPECT_EQ(Utf8ToCp932(text), Utf8ToCp932ByIconv(text)) << text;
  }
  std::string ascii;
  for (int b = 0; b < 128; ++b)
    ascii += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp932ByIconv(ascii), ascii);
  // Back from CP932, ASCII text is copied too: beside a Japanese character it goes through
  // iconv, which must give the same bytes.
  EXPECT_EQ(Cp932ToUtf8(ascii + "\x82\xBD"), ascii + "た");
}

// One "?" for each maximal subpart of invalid UTF-8 and for each character CP932 cannot hold;
// every valid character converts, also behind invalid bytes and where the conversion cuts the
// text into pieces. Both conversions give the same.
TEST(Cp932, InvalidUtf8FollowsOneRule) {
  std::string filler;  // 65531 bytes: the 64 KiB cut comes behind the next byte
  for (int i = 0; i < 21843; ++i)
    filler += "合";
  filler += "12";
  const std::string fillerCp932 = Utf8ToCp932(filler);
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp932;
  };
  for (const Case& c : std::vector<Case>{
           {"stray continuation bytes", "1\x80\xBF 2", "1?? 2"},
           {"bytes that start nothing", "\xC0\xC1\xF5\xFF", "????"},
           {"cut-off three-byte character", "\xE3\x81 1", "? 1"},
           {"cut-off four-byte character at the end", "1\xF0\x9F\x98", "1?"},
           {"lead byte before a space", "\xE9 1", "? 1"},
           {"overlong forms", "\xC0\xAF\xE0\x80\x80", "?????"},
           {"surrogate", "\xED\xA0\x80", "???"},
           {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
           {"unmappable characters", "😀\u00E9", "??"},
           {"valid character before stray bytes", "\xD0\xB2\xA0\x82", "\x84\x72??"},
           // Found by cp932_fuzz: the piece behind the leading invalid byte was cut between D0
           // and B2, and the valid character became "?".
           {"fuzz regression", "\xE9 " + std::string(41, '(') + "-\xD0\xB2\xA0\x82\xAF\x87",
            "? " + std::string(41, '(') + "-\x84\x72????"},
           {"valid character at the 64 KiB cut", filler + "\xD0\xB2\xA0\x82\xAF\x87",
            fillerCp932 + "\x84\x72????"},
       }) {
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.what;
    EXPECT_EQ(Utf8ToCp932ByIconv(c.utf8), c.cp932) << c.what;
  }
}

TEST(Cp932, BothMinusSignsBecomeFullWidthMinus) {
  EXPECT_EQ(Utf8ToCp932("\u2212"), "\x81\x7C");
  EXPECT_EQ(Utf8ToCp932("\uFF0D"), "\x81\x7C");
}

TEST(Cp932, UnmappableAndInvalidInputBecomesQuestionMarks) {
  EXPECT_EQ(Utf8ToCp932("1😀2"), "1?2");  // no CP932 form
  EXPECT_EQ(Utf8ToCp932("1\xFF"
                        "2"),
            "1?2");                           // not UTF-8
  EXPECT_EQ(Utf8ToCp932("1\xE3\x81"), "1?");  // cut-off sequence at the end
  EXPECT_EQ(Utf8ToCp932(std::string("1\0"
                                    "2",
                                    3)),
            std::string("1\0"
                        "2",
                        3));
  EXPECT_EQ(Cp932ToUtf8("1\x82"), "1?");  // lone lead byte at the end
  EXPECT_EQ(Cp932ToUtf8("\x81\x20"
                        "5"),
            "? 5");  // a lead byte without a trail byte
}

TEST(MessageSink, ScopedSinkRecordsAndRestores) {
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  ScopedMessageSink a([&](std::string_view t) { outer.emplace_back(t); });
  {
    ScopedMessageSink b([&](std::string_view t) { inner.emplace_back(t); });
    ShowMessage("one");
  }
  ShowMessage("two");
  EXPECT_EQ(inner, std::vector<std::string>{"one"});
  EXPECT_EQ(outer, std::vector<std::string>{"two"});
}

}  // namespace
}  // namespace zanvel
