// Dropped text, a group of characters of one class at a time: what of it is quiet, and the hints
// for the rest. For the sentence reader and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/keywords.h"
#include "engine/lints.h"

namespace zanvel {

enum class CharClass {
  Space,        // ASCII and full-width white space, line breaks
  Punctuation,  // the marks a sentence normally holds (、。「」 and the like, ASCII forms too)
  Hiragana,
  Katakana,  // with the long vowel mark ー
  Letter,    // ASCII and full-width Latin letters
  Kanji,     // with 々 and 〇
  HalfWidthKana,
  Other,  // anything else; every such character is a group of its own
};

// The class of the CP932 character at the front of a text that is not empty (a lone lead byte
// counts as one character).
CharClass ClassOf(std::string_view text);

// A run of dropped characters of one class, with what stands directly around it.
struct DroppedGroup {
  std::string_view text;  // CP932
  CharClass kind = CharClass::Other;
  OperationCode afterWord = 0;  // the word directly in front of it, or 0
  bool afterNumber = false;     // a number directly in front of it
  bool beforeNumber = false;    // a number directly behind it
  bool afterValue = false;      // a number or a word somewhere in front of it
};

// One part of a group: quiet, or unread with its hint (possibly empty).
struct DroppedGroupPart {
  std::size_t begin = 0;  // byte offsets within the group
  std::size_t end = 0;
  bool quiet = false;
  std::string hint;  // UTF-8
};

// A group read: up to three parts in order (quiet particles or a verb's ending around an
// unread core), covering the group.
struct DroppedGroupReading {
  std::array<DroppedGroupPart, 3> parts;
  int count = 0;
};

DroppedGroupReading ReadDroppedGroup(const DroppedGroup& group);

// The hint for what the number reader took: a minus sign with nothing behind it, or a negative
// number written directly behind another number (「3-4」); empty otherwise.
std::string NumberHint(std::string_view numberText, bool malformed, bool afterNumber);

// What a warning says and what it suggests, from the hints' table: "{}" in the row's texts
// replaced by `first`, then `second`.
std::string LintText(LintKind kind, std::string_view first = {}, std::string_view second = {});
std::string LintHint(LintKind kind, std::string_view first = {}, std::string_view second = {});

}  // namespace zanvel
