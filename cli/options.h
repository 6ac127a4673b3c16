// The values of zanvel-calc's options, checked as they are read: a value that is not what the
// option takes is a usage error, reported on one line that names the option and the value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zanvel::cli {

// An option's value that it does not take.
struct BadOptionValue {
  std::string option;  // "--time-limit"
  std::string value;   // as given, possibly empty
  std::string reason;  // "not a positive, finite number of seconds"
};

// The one line that reports it (without the program's name and the line break).
std::string Describe(const BadOptionValue& bad);

// A positive, finite number of seconds ("0.5", "2", "1e-3"); throws BadOptionValue.
double ParseSeconds(std::string_view option, std::string_view text);

// A positive whole number of bytes, with an optional K, M or G (1024, 1024², 1024³; either
// case) behind it; throws BadOptionValue.
std::size_t ParseByteCount(std::string_view option, std::string_view text);

}  // namespace zanvel::cli
