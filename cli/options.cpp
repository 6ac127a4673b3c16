// Checked option values: every character of the text is read, and nothing that only looks
// like a number (nan, inf, -1, 0, a value beyond the range) gets through.
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace zanvel::cli {

std::string Describe(const BadOptionValue& bad) {
  return "invalid " + bad.option + " \"" + bad.value + "\": " + bad.reason;
}

double ParseSeconds(std::string_view option, std::string_view text) {
  double seconds = 0;
  const char* const end = text.data() + text.size();
  // from_chars reads the C locale's form whatever the process locale, and no leading "+".
  const auto [at, error] = std::from_chars(text.data(), end, seconds);
  if (error != std::errc() || at != end || !std::isfinite(seconds) || seconds <= 0) {
    throw BadOptionValue{std::string(option), std::string(text),
                         "not a positive, finite number of seconds"};
  }
  return seconds;
}

std::size_t ParseByteCount(std::string_view option, std::string_view text) {
  const auto bad = [&](const char* reason) {
    return BadOptionValue{std::string(option), std::string(text), reason};
  };
  constexpr const char* kNotBytes = "not a positive whole number of bytes (K, M or G may follow)";
  int shift = 0;
  std::string_view digits = text;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) digits.remove_suffix(1);
  }
  // Digits only: from_chars alone would take a leading "-" and wrap it around.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw bad(kNotBytes);
  }
  std::size_t count = 0;
  const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error == std::errc::result_out_of_range ||
      count > (std::numeric_limits<std::size_t>::max() >> shift)) {
    throw bad("too large");
  }
  if (error != std::errc() || count == 0) throw bad(kNotBytes);
  return count << shift;
}

}  // namespace zanvel::cli
