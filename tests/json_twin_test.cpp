// Twin: zanvel-calc's JSON writer (cli/json.h) against nlohmann-json's dump(), the same values
// written by both and compared byte for byte: every ASCII character, Japanese text, random
// UTF-8, and random nested objects and arrays. The one difference, by design: text that is no
// UTF-8 is written as it is where nlohmann-json throws; zanvel-calc writes only the
// converter's UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "cli/json.h"

namespace zanvel::cli {
namespace {

using Ordered = nlohmann::ordered_json;  // keys in the order written, as ours

std::string Ours(std::string_view utf8) {
  std::string out;
  AppendJsonString(out, utf8);
  return out;
}

// A code point's UTF-8.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Mostly ASCII and its control characters, some Japanese, now and then any code point.
std::string RandomText(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 12), kind(0, 9);
  std::uniform_int_distribution<char32_t> ascii(0, 0x7F), kana(0x3041, 0x30FF), any(0x80, 0x10FFFF);
  std::string s;
  for (int i = length(random); i > 0; --i) {
    const int k = kind(random);
    char32_t c = k < 6 ? ascii(random) : k < 8 ? kana(random) : any(random);
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // no surrogates in UTF-8
    s += Utf8(c);
  }
  return s;
}

TEST(JsonTwin, StringsAreWrittenAsNlohmannJsonWritesThem) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const std::string s = "a" + Utf8(c) + "b";
    EXPECT_EQ(Ours(s), Ordered(s).dump()) << static_cast<int>(c);
  }
  for (const char* s : {"", "読めない文字 \"+\" (足し算は「たす」)", "\\\\u0000", "€ 😀 \x7F"})
    EXPECT_EQ(Ours(s), Ordered(s).dump()) << s;
  // A stack value's text, written without a look for escapes, as the escaping writes it.
  for (const char* value : {"-1.5E-10", "4000 C90FDAA22168C235", "0"}) {
    std::string plain;
    JsonWriter(plain).PlainString(value);
    EXPECT_EQ(plain, Ordered(value).dump()) << value;
  }
  std::mt19937 random(29);
  for (int i = 0; i < 20000; ++i) {
    const std::string s = RandomText(random);
    ASSERT_EQ(Ours(s), Ordered(s).dump()) << i;
  }
}

// A random value of up to `depth` levels, as nlohmann-json holds it.
Ordered RandomValue(std::mt19937& random, int depth) {
  std::uniform_int_distribution<int> kind(0, depth > 0 ? 6 : 4), size(0, 4);
  std::uniform_int_distribution<std::int64_t> number(-1'000'000'000'000, 1'000'000'000'000);
  switch (kind(random)) {
    case 0:
      return RandomText(random);
    case 1:
      return number(random);
    case 2:
      return random() % 2 == 0;
    case 3:
      return nullptr;
    case 4:
      return RandomText(random);
    case 5: {
      Ordered array = Ordered::array();
      for (int i = size(random); i > 0; --i)
        array.push_back(RandomValue(random, depth - 1));
      return array;
    }
    default: {
      Ordered object = Ordered::object();
      for (int i = size(random); i > 0; --i)
        object[RandomText(random)] = RandomValue(random, depth - 1);
      return object;
    }
  }
}

// The same value through our writer.
void Write(JsonWriter& w, const Ordered& v) {
  if (v.is_object()) {
    w.Object();
    for (const auto& [key, member] : v.items()) {
      w.Key(key);
      Write(w, member);
    }
    w.Close();
  } else if (v.is_array()) {
    w.Array();
    for (const Ordered& element : v)
      Write(w, element);
    w.Close();
  } else if (v.is_string()) {
    w.String(v.get<std::string>());
  } else if (v.is_number()) {
    w.Number(v.get<std::int64_t>());
  } else if (v.is_boolean()) {
    w.Bool(v.get<bool>());
  } else {
    w.Null();
  }
}

TEST(JsonTwin, NestedValuesAreWrittenAsNlohmannJsonWritesThem) {
  std::mt19937 random(2027);
  for (int i = 0; i < 5000; ++i) {
    const Ordered value = RandomValue(random, 4);
    std::string ours;
    JsonWriter w(ours);
    Write(w, value);
    ASSERT_EQ(ours, value.dump()) << i;
  }
}

// A text continued by a second writer behind what a first one wrote (the trace's array, then
// the rest of its object), and members kept from an earlier writer, are the whole value.
TEST(JsonTwin, ContinuedTextAndKeptMembersAreTheWholeValue) {
  const Ordered whole = {{"trace",
                          {{{"kind", "number"}, {"more", false}, {"stack", {"3"}}},
                           {{"kind", "dropped"}, {"more", false}, {"stack", {"3"}}}}},
                         {"answer", "3"},
                         {"warnings", Ordered::array()}};
  std::string text;
  JsonWriter head(text);
  head.Object().Key("trace").Array();
  std::string kept;
  JsonWriter part(kept);
  part.Object().Key("more").Bool(false).Key("stack").Array().String("3").Close().Close();
  const std::string members = kept.substr(1, kept.size() - 2);
  for (const char* kind : {"number", "dropped"}) {
    if (text.back() != '[') text += ',';
    JsonWriter(text).Object().Key("kind").String(kind).Members(members).Close();
  }
  JsonWriter tail(text, "{[");
  tail.Close().Key("answer").String("3").Key("warnings").Array().Close().Close();
  EXPECT_EQ(text, whole.dump());
}

}  // namespace
}  // namespace zanvel::cli
