// CP932 transcoding: the one place where outside text (UTF-8) meets the engine's CP932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace zanvel {

// The byte that stands for a character CP932 cannot represent, and for invalid input: "?"
// is no digit, sign, brace or keyword byte, so the engine always drops it.
inline constexpr char kUnmappable = '?';

// UTF-8 to CP932. U+2212 MINUS SIGN and U+FF0D FULLWIDTH HYPHEN-MINUS both become "－" (81 7C),
// as Japanese input methods type it. Invalid UTF-8 and unmappable characters become "?".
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
