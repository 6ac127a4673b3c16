// Fuzz target: UTF-8 to CP932 and back, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "stru2/stru2.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Whether every lead byte has a trail byte (0x40 to 0x7E or 0x80 to 0xFC) behind it.
bool IsWholeCp932(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!zanvel::IsLeadByte(s[i])) continue;
    if (i + 1 >= s.size()) return false;
    const unsigned char t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Outside text to engine text: always whole CP932 characters.
  const std::string cp932 = zanvel::Utf8ToCp932(bytes);
  Require(IsWholeCp932(cp932), "UTF-8 to CP932 gives whole characters");
  Require(cp932 == zanvel::Utf8ToCp932ByIconv(bytes), "copying ASCII runs changes nothing");

  // Engine text to outside text: always valid UTF-8, from any bytes.
  const std::string utf8 = zanvel::Cp932ToUtf8(bytes);
  Require(IsValidUtf8(utf8), "CP932 to UTF-8 gives valid UTF-8");

  // Once through both directions, the text is stable.
  const std::string once = zanvel::Cp932ToUtf8(cp932);
  Require(zanvel::Cp932ToUtf8(zanvel::Utf8ToCp932(once)) == once, "a round trip is stable");
  return 0;
}
