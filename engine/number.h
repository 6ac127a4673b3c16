// The number reader: ASCII or full-width digits, points, grouping commas and an exponent.
#pragma once

#include <string_view>

namespace zanvel {

// Remove one numeric character from the front and return it normalised: a digit, "." or ",";
// or return '\0' and remove nothing.
char ReadNumberChar(std::string_view& text);

// Remove one number from the front and push its value, or report a malformed number. Called
// only where IsNumberStart holds; always removes at least one character.
void ReadNumber(std::string_view& text);

}  // namespace zanvel
