// Fuzz target: the number reader's one-scan conversion against the reading through a number
// text and strtold, at every number the evaluation loop would read in the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/internal/evaluate.h"
#include "engine/number.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    if (!zanvel::IsNumberStart(text)) {
      zanvel::SkipChar(text);
      continue;
    }
    std::string_view fast = text;
    std::string_view slow = text;
    const std::optional<zanvel::Extended> a = zanvel::ReadNumberValue(fast);
    const std::optional<zanvel::Extended> b = zanvel::ReadNumberByText(slow);
    Require(fast.size() == slow.size(), "both readings remove the same bytes");
    Require(fast.size() < text.size(), "a reading removes at least one byte");
    Require(a.has_value() == b.has_value(), "both readings fail together");
    if (a) Require(std::memcmp(&*a, &*b, 10) == 0, "both readings give the same 80 bits");
    text = fast;
  }
  return 0;
}
