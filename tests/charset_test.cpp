// Outside character sets and CP932: whole texts and texts that arrive in pieces, what fails to
// convert, and which set a locale names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"

// For the sanitizer build: glibc's newlocale builds the list of locale folders from LOCPATH
// (which the tests set to reach the locales the build makes) with argz_add_sep and never frees
// it, one small block per call that loads a locale, however the locale is freed. The leak's
// stack ends in that glibc function: its internal name with glibc's debug symbols (libc6-dbg),
// its exported alias without them. Both are matched whole, so that nothing else is hidden.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:^__argz_add_sep$\n"
         "leak:^argz_add_sep$\n";
}

namespace zanvel {
namespace {

// A sentence with full-width digits, a line break of each kind and a comment, in characters
// that every set below holds.
constexpr std::string_view kSentence = "３ と -4 を たす\r\n{注} 2 の 平方根\n1、000\r";

// The sets a file may come in: ASCII-compatible ones of one and more bytes, stateful ones,
// and ones of two- and four-byte units with and without a byte-order mark.
const char* const kSets[] = {"UTF-8",    "CP932",    "EUC-JP", "SHIFT_JIS", "ISO-2022-JP", "UTF-16",
                             "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-7",     "GB18030"};

TEST(Charset, EverySetGivesTheSameCp932) {
  const std::string expected = Utf8ToCp932(kSentence);
  for (const char* name : kSets) {
    const Charset set(name);
    const std::string text = set.FromUtf8(kSentence);
    EXPECT_EQ(set.ToCp932(text), expected) << name;
    EXPECT_EQ(set.ToUtf8(text), kSentence) << name;
  }
}

// However the text is cut into pieces, the decoder gives what the whole text gives.
TEST(Charset, PiecesCutAnywhereGiveTheWholeText) {
  const std::string expected = Utf8ToCp932(kSentence);
  for (const char* name : kSets) {
    const Charset set(name);
    const std::string text = set.FromUtf8(kSentence);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      Cp932Decoder decoder(set);
      std::string out;
      decoder.Feed(std::string_view(text).substr(0, cut), out);
      decoder.Feed(std::string_view(text).substr(cut), out);
      decoder.Finish(out);
      EXPECT_EQ(out, expected) << name << " cut at " << cut;
    }
    Cp932Decoder bytes(set);
    std::string out;
    for (const char c : text)
      bytes.Feed(std::string_view(&c, 1), out);
    bytes.Finish(out);
    EXPECT_EQ(out, expected) << name << " byte by byte";
  }
}

TEST(Charset, WhatFailsBecomesOneQuestionMark) {
  const struct {
    const char* set;
    std::string text;
    std::string cp932;
  } cases[] = {
      {"EUC-JP", "\xA4\xBF\xA4", "\x82\xBD?"},  // た, then a lead byte at the end
      {"EUC-JP", "\xA4 1", "? 1"},              // a lead byte without its second
      {"EUC-JP", "\x8F\xB0\xA1", "?"},          // JIS X 0212, which CP932 lacks
      {"UTF-16LE",
       std::string("1\0\x00\xD8"
                   "2\0",
                   6),
       "1?2"},  // a lone surrogate: one unit
      {"UTF-32LE",
       std::string("1\0\0\0\0\0\x11\0"
                   "2\0\0\0",
                   12),
       "1?2"},  // beyond U+10FFFF
      {"SHIFT_JIS", "\x82", "?"},
      // 平方根平方根平方 behind a failure: the short piece after it ends inside 方.
      {"EUC-JP", "\xA4 \xCA\xBF\xCA\xFD\xBA\xAC\xCA\xBF\xCA\xFD\xBA\xAC\xCA\xBF\xCA\xFD",
       "? \x95\xBD\x95\xFB\x8D\xAA\x95\xBD\x95\xFB\x8D\xAA\x95\xBD\x95\xFB"},
      {"UTF-8", "1\xE3\x81", "1?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Charset(c.set).ToCp932(c.text), c.cp932) << c.set;
    Cp932Decoder decoder{Charset(c.set)};
    std::string out;
    decoder.Feed(c.text, out);
    decoder.Finish(out);
    EXPECT_EQ(out, c.cp932) << c.set;
  }
  // After a failure iconv gets short pieces, which the characters behind it straddle.
  std::string longText;
  for (int i = 0; i < 40; ++i)
    longText += "平方根";
  const Charset eucJp("EUC-JP");
  EXPECT_EQ(eucJp.ToCp932("\xA4 " + eucJp.FromUtf8(longText)), "? " + Utf8ToCp932(longText));
  EXPECT_EQ(eucJp.FromUtf8("😀" + longText), "?" + eucJp.FromUtf8(longText));
  // The minus sign of EUC-JP and Shift JIS texts is the engine's full-width minus.
  EXPECT_EQ(eucJp.ToCp932("\xA1\xDD"
                          "3"),
            "\x81\x7C"
            "3");
  EXPECT_EQ(Charset("SHIFT_JIS")
                .ToCp932("\x81\x7C"
                         "3"),
            "\x81\x7C"
            "3");
  // Out of CP932 a character the set cannot hold becomes "?" in it.
  EXPECT_EQ(Charset("ISO-8859-1").FromUtf8("0 では割れません。é"), "0 ????????\xE9");
  EXPECT_EQ(Charset("EUC-JP").FromUtf8("Zanvel: 😀 スタック"),
            "Zanvel: ? \xA5\xB9\xA5\xBF\xA5\xC3\xA5\xAF");
}

// The conversion says where it put each "?" and what stood there; a "?" of the text is none.
TEST(Charset, LostCharactersAreReportedWhereTheirMarkStands) {
  const std::string far(70000, 'x');  // past the conversion's first chunk of 64 KiB
  const struct {
    std::string utf8;
    std::vector<LostCharacter> lost;
  } cases[] = {
      {"3 ✕ 4", {{2, "✕"}}},
      {"3 と 4 を たすと?", {}},
      {"2² と 3", {{1, "²"}}},
      {"\xE9 1", {{0, "\xE9"}}},
      {"\xE0\x80\x80", {{0, "\xE0"}, {1, "\x80"}, {2, "\x80"}}},
      {"あ✕い😀う", {{2, "✕"}, {5, "😀"}}},
      {far + "た✕" + far + "\xF0\x9F", {{70002, "✕"}, {140003, "\xF0\x9F"}}},
  };
  for (const auto& c : cases) {
    std::vector<LostCharacter> lost;
    const std::string cp932 = Utf8ToCp932(c.utf8, lost);
    EXPECT_EQ(cp932, Utf8ToCp932(c.utf8)) << c.utf8.substr(0, 40);
    EXPECT_EQ(lost, c.lost) << c.utf8.substr(0, 40);
    for (const LostCharacter& l : lost)
      EXPECT_EQ(cp932.substr(l.at, 1), "?") << l.at;
  }
}

TEST(Charset, UnknownNamesAreRefused) {
  for (const char* name : {"NO-SUCH-SET", "", "UTF-9"}) {
    EXPECT_THROW(Charset{name}, UnknownCharset) << name;
  }
  EXPECT_TRUE(Charset("utf8").IsUtf8());
  EXPECT_TRUE(Charset("Windows-31J").IsCp932());
  EXPECT_FALSE(Charset("SHIFT_JIS").IsCp932());  // 5C is the yen sign there
}

// LC_ALL, LC_CTYPE and LANG for one test, as the environment of a program would set them.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* ctype, const char* lang) {
    for (const auto& [name, value] :
         {std::pair{"LC_ALL", all}, {"LC_CTYPE", ctype}, {"LANG", lang}}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// CTest generates ja_JP.eucJP (and ja_JP.SJIS) and points LOCPATH at them.
TEST(Charset, TheLocaleNamesTheSet) {
  ASSERT_NE(std::getenv("LOCPATH"), nullptr) << "run through CTest, which sets LOCPATH";
  const struct {
    const char* all;
    const char* ctype;
    const char* lang;
    const char* set;
  } cases[] = {
      {nullptr, nullptr, nullptr, "UTF-8"},
      {"C", nullptr, nullptr, "UTF-8"},
      {"POSIX", nullptr, nullptr, "UTF-8"},
      {"C.UTF-8", nullptr, nullptr, "UTF-8"},
      {"ja_JP.eucJP", nullptr, nullptr, "EUC-JP"},
      {nullptr, "ja_JP.eucJP", "C", "EUC-JP"},
      {"", nullptr, "ja_JP.eucJP", "EUC-JP"},      // an empty variable counts as unset
      {"C", "ja_JP.eucJP", nullptr, "UTF-8"},      // LC_ALL comes first
      {"xx_XX.eucJP", nullptr, nullptr, "UTF-8"},  // not installed: the C locale
      {"en_US.ISO-8859-1", nullptr, nullptr, "ISO-8859-1"},
  };
  for (const auto& c : cases) {
    const LocaleEnvironment environment(c.all, c.ctype, c.lang);
    EXPECT_EQ(Charset::OfLocale().Name(), c.set)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace zanvel
