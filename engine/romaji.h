// Hiragana spelled in romaji as it is typed into a Japanese input method.
#pragma once

#include <string>
#include <string_view>

namespace zanvel {

// Wapuro romaji of a UTF-8 hiragana text ("へいほうこん" gives "heihoukon", "わって" "watte"):
// long vowels as written ("ou", "uu"), し as "shi", ん as "nn" before a vowel, "y" or "n", a
// small っ doubling the consonant after it (and "t" at the end). Characters that are not
// hiragana are copied unchanged.
std::string HiraganaToRomaji(std::string_view hiragana);

// The one spelling that the common ways of typing the same kana share, for comparing romaji:
// Hepburn and wapuro ("shi", "chi", "tsu", "fu", "ji", "sha", "cho"), Kunrei and Nihon-shiki
// ("si", "ti", "tu", "hu", "zi", "sya", "tyo", "di", "du"), and ん as "n" or "nn" ("nn"
// becomes "n"). The text is lower-case ASCII letters; anything else is copied unchanged.
std::string RomajiKey(std::string_view romaji);

}  // namespace zanvel
