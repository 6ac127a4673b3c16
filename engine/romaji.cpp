// Hiragana to wapuro romaji, for completion and hints typed without an input method.
#include "engine/romaji.h"

#include <array>
#include <vector>

namespace zanvel {

namespace {

// Hiragana U+3041 to U+3096 in code point order; small kana spelled as the sound they combine
// into ("ゃ" alone is "ya").
constexpr std::array<std::string_view, 0x3096 - 0x3041 + 1> kSyllables = {
    "a",  "a",  "i",   "i",  "u",  "u",   "e",  "e",  "o",  "o",  // ぁ あ ぃ い ぅ う ぇ え ぉ お
    "ka", "ga", "ki",  "gi", "ku", "gu",  "ke", "ge", "ko", "go",  // か が き ぎ く ぐ け げ こ ご
    "sa", "za", "shi", "ji", "su", "zu",  "se", "ze", "so", "zo",  // さ ざ し じ す ず せ ぜ そ ぞ
    "ta", "da", "chi", "di", "",   "tsu", "du", "te", "de", "to",  // た だ ち ぢ っ つ づ て で と
    "do", "na", "ni",  "nu", "ne", "no",                           // ど な に ぬ ね の
    "ha", "ba", "pa",  "hi", "bi", "pi",  "fu", "bu", "pu",  // は ば ぱ ひ び ぴ ふ ぶ ぷ
    "he", "be", "pe",  "ho", "bo", "po",                     // へ べ ぺ ほ ぼ ぽ
    "ma", "mi", "mu",  "me", "mo",                           // ま み む め も
    "ya", "ya", "yu",  "yu", "yo", "yo",                     // ゃ や ゅ ゆ ょ よ
    "ra", "ri", "ru",  "re", "ro",                           // ら り る れ ろ
    "wa", "wa", "wi",  "we", "wo", "n",                      // ゎ わ ゐ ゑ を ん
    "vu", "ka", "ke",                                        // ゔ ゕ ゖ
};

constexpr char32_t kSmallTsu = U'っ';
constexpr char32_t kN = U'ん';

bool IsHiragana(char32_t c) {
  return c >= 0x3041 && c <= 0x3096;
}

bool IsSmallY(char32_t c) {
  return c == U'ゃ' || c == U'ゅ' || c == U'ょ';
}

// Decodes one UTF-8 character from the front; invalid bytes come out one at a time as
// themselves (they are copied unchanged).
char32_t TakeCodePoint(std::string_view& text, std::string_view& bytes) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t n = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  if (n > text.size()) {
    bytes = text.substr(0, 1);
    text.remove_prefix(1);
    return lead;
  }
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  bytes = text.substr(0, n);
  text.remove_prefix(n);
  return c;
}

std::string_view Syllable(char32_t c) {
  return kSyllables[c - 0x3041];
}

bool IsVowel(char c) {
  return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

}  // namespace

std::string HiraganaToRomaji(std::string_view hiragana) {
  // Code points with their bytes, so that a pass can look one character ahead.
  struct Char {
    char32_t c;
    std::string_view bytes;
  };
  std::vector<Char> chars;
  std::string_view rest = hiragana;
  std::string_view bytes;
  while (!rest.empty()) {
    const char32_t c = TakeCodePoint(rest, bytes);
    chars.push_back({c, bytes});
  }
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].c;
    if (!IsHiragana(c)) {
      out += chars[i].bytes;
      continue;
    }
    const bool hasNext = i + 1 < chars.size() && IsHiragana(chars[i + 1].c);
    if (c == kSmallTsu) {
      // Doubles the consonant of the syllable after it: "tte", "cchi".
      if (hasNext && chars[i + 1].c != kN) {
        const std::string_view next = Syllable(chars[i + 1].c);
        if (!next.empty() && !IsVowel(next[0])) {
          out += next[0];
          continue;
        }
      }
      out += 't';
      continue;
    }
    if (c == kN) {
      const bool beforeVowelOrY =
          hasNext && (chars[i + 1].c == kN || IsVowel(Syllable(chars[i + 1].c)[0]) ||
                      Syllable(chars[i + 1].c)[0] == 'y');
      out += beforeVowelOrY ? "nn" : "n";
      continue;
    }
    std::string_view syllable = Syllable(c);
    if (hasNext && IsSmallY(chars[i + 1].c) && syllable.size() >= 2 && syllable.back() == 'i') {
      // き + ゃ is "kya", し + ゃ "sha", じ + ょ "jo", ち + ゅ "chu".
      const std::string_view glide = Syllable(chars[i + 1].c);  // "ya", "yu", "yo"
      syllable.remove_suffix(1);
      out += syllable;
      if (syllable == "sh" || syllable == "ch" || syllable == "j") {
        out += glide.substr(1);
      } else {
        out += glide;
      }
      ++i;
      continue;
    }
    out += syllable;
  }
  return out;
}

std::string RomajiKey(std::string_view romaji) {
  std::string key;
  for (std::size_t i = 0; i < romaji.size();) {
    const std::string_view rest = romaji.substr(i);
    const auto vowelAt = [&](std::size_t at) { return at < rest.size() && IsVowel(rest[at]); };
    // Each step writes the start of a syllable in its Kunrei form and leaves the vowel to the
    // next: "sha" is "sy" then "a", "shi" "s" then "i".
    if ((rest.starts_with("sh") || rest.starts_with("ch")) && vowelAt(2)) {
      key += rest[0] == 's' ? 's' : 't';
      if (rest[2] != 'i') key += 'y';
      i += 2;
    } else if (rest.starts_with("cch")) {  // a small っ before ち: "kocchi"
      key += 't';
      i += 1;
    } else if (rest.starts_with("tsu")) {
      key += 't';
      i += 2;
    } else if (rest.starts_with("jy") && vowelAt(2)) {
      key += "zy";
      i += 2;
    } else if ((rest[0] == 'j' && vowelAt(1)) ||
               (rest[0] == 'd' && rest.size() > 1 && (rest[1] == 'i' || rest[1] == 'u'))) {
      // じ and ぢ are "zi" in Kunrei, ず and づ "zu".
      key += 'z';
      if (rest[0] == 'j' && rest[1] != 'i') key += 'y';
      i += 1;
    } else if (rest.starts_with("jj")) {  // a small っ before じ
      key += 'z';
      i += 1;
    } else if (rest.starts_with("fu") || rest.starts_with("ff")) {
      key += 'h';
      i += 1;
    } else if (rest[0] == 'n' && key.ends_with('n')) {
      i += 1;
    } else {
      key += rest[0];
      i += 1;
    }
  }
  return key;
}

}  // namespace zanvel
