// CP932 transcoding: the one place where outside text (UTF-8) meets the engine's CP932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace zanvel {

// The byte that stands for a character CP932 cannot represent, and for invalid input: "?"
// is no digit, sign, brace or keyword byte, so the engine always drops it.
inline constexpr char kUnmappable = '?';

// UTF-8 to CP932. U+2212 MINUS SIGN and U+FF0D FULLWIDTH HYPHEN-MINUS both become "－" (81 7C),
// as Japanese input methods type it.
//
// The one rule for what is not a CP932 character, which every conversion below follows:
// - every valid UTF-8 character that CP932 holds is converted, wherever it stands;
// - a valid character that CP932 cannot hold becomes one "?";
// - invalid UTF-8 becomes one "?" for each maximal subpart: the longest run of bytes that
//   starts a valid character but does not complete it (a cut-off "E3 81" is one "?"), or else
//   a single byte that starts none (a stray continuation byte, C0, C1, F5 to FF; an overlong
//   form, a surrogate or a value above U+10FFFF is a lead byte alone, then stray bytes). So
//   "E9 20" gives "? ", "E0 80 80" gives "???" and "D0 B2 A0 82" gives "84 72 3F 3F".
std::string Utf8ToCp932(std::string_view utf8);

// The same conversion in place: the CP932 text is never longer than the UTF-8 text. Returns
// its length. For large inputs, which then need no second buffer.
std::size_t Utf8ToCp932InPlace(char* text, std::size_t size);

// The same conversion with every byte handed to iconv; kept as the reference for tests (the
// conversion above copies runs of ASCII bytes itself, once iconv has shown it maps each to
// itself).
std::string Utf8ToCp932ByIconv(std::string_view utf8);

// CP932 to UTF-8. Bytes that are no valid CP932 character become "?".
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace zanvel
