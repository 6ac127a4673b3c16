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

}  // namespace zanvel
