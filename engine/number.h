// The number reader: ASCII or full-width digits, points, grouping commas and an exponent.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/extended.h"

namespace zanvel {

// The bytes of the minus sign at the front of the text: 1 for "-", 2 for "－", else 0.
std::size_t SignLength(std::string_view text);

// Whether a number can hold this whole CP932 character: a sign, a numeric character, or a
// character of an exponent marker.
bool MayBeInNumber(std::string_view character);

// Remove one numeric character from the front and return it normalised: a digit, "." or ",";
// or return '\0' and remove nothing.
char ReadNumberChar(std::string_view& text);

// Remove one number from the front and return its value (the sign applied), or nullopt for a
// malformed number. Called only where IsNumberStart holds; always removes at least one
// character. The digits are accumulated as they are scanned and converted in one step where
// that is exact; other numbers go through ReadNumberByText.
std::optional<Extended> ReadNumberValue(std::string_view& text);

// The same reading through an ASCII number text converted by StrToFloat; removes exactly what
// ReadNumberValue removes and gives the same value. ReadNumberValue's own path for the numbers
// its digits cannot give exactly, and, over every number, what the tests hold it to.
std::optional<Extended> ReadNumberByText(std::string_view& text);

// Remove one number from the front and push its value, or report a malformed number. Called
// only where IsNumberStart holds; always removes at least one character.
void ReadNumber(std::string_view& text);

}  // namespace zanvel
