// Build tool: writes the vocabulary's keywords in CP932 as a C++ header, so that the engine
// holds them as constant data and converts nothing when it starts.
//
//   zanvel-keywords-cp932 OUT
//
// OUT gets kKeywordsCp932, entry i the keyword of operation code i (entry 0 empty), each
// converted by the one CP932 routine (platform/cp932.h) from the rows of vocabulary.inc.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/keywords.h"
#include "platform/cp932.h"

namespace {

#define ZANVEL_WORD(keyword, ...) keyword,
constexpr std::string_view kKeywordsUtf8[] = {
    "",  // 0: does nothing
#include "engine/internal/vocabulary.inc"
};
#undef ZANVEL_WORD
static_assert(std::size(kKeywordsUtf8) == zanvel::kKeywordCount + 1);

// `bytes` as a C++ string literal: every byte a hexadecimal escape, so that no byte is taken
// for a quote, a backslash or part of the escape before it.
std::string Literal(std::string_view bytes) {
  std::string literal = "\"";
  for (const char c : bytes) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
    literal += escape;
  }
  return literal + "\"sv";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zanvel-keywords-cp932 OUT\n", stderr);
    return 2;
  }
  std::string text =
      "// Made by zanvel-keywords-cp932 from engine/internal/vocabulary.inc; not to be edited.\n"
      "#pragma once\n\n#include <string_view>\n\nnamespace zanvel::generated {\n\n"
      "using namespace std::string_view_literals;\n\n"
      "// Entry i is the keyword of operation code i in CP932 (entry 0 is empty).\n"
      "inline constexpr std::string_view kKeywordsCp932[] = {\n";
  for (const std::string_view keyword : kKeywordsUtf8) {
    const std::string cp932 = zanvel::Utf8ToCp932(keyword);
    if (cp932.find(zanvel::kUnmappable) != std::string::npos) {
      std::fprintf(stderr, "zanvel-keywords-cp932: %.*s has no CP932 form\n",
                   static_cast<int>(keyword.size()), keyword.data());
      return 1;
    }
    text += "    " + Literal(cp932) + ",\n";
  }
  text += "};\n\n}  // namespace zanvel::generated\n";
  const std::string partial = std::string(argv[1]) + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  const bool written =
      out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out == nullptr || std::fclose(out) != 0 || !written ||
      std::rename(partial.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "zanvel-keywords-cp932: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
