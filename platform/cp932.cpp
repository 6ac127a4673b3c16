// CP932 transcoding through glibc's iconv converter "CP932".
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace zanvel {

namespace {

// Length of the UTF-8 sequence that starts with lead byte b (1 for a stray byte), so that an
// invalid or unmappable character is skipped whole.
std::size_t Utf8SequenceLength(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

// A CP932 character that cannot be converted: a lead byte takes its trail byte with it.
std::size_t Cp932SequenceLength(unsigned char b, std::size_t left) {
  const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return lead && left >= 2 ? 2 : 1;
}

// Valid CP932 trail bytes: 0x40 to 0x7E and 0x80 to 0xFC.
bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// One conversion. `badLength` says how many bytes the character that failed at the front of
// `rest` covers. `piece` says how many bytes of `rest` to hand to iconv at once: glibc converts
// UTF-8 to CP932 through an intermediate buffer and, after an unmappable character, converts
// again from the start of the piece, so pieces are kept short there to stay linear.
std::string Convert(std::string_view input, const char* to, const char* from,
                    std::size_t (*badLength)(std::string_view rest),
                    std::size_t (*piece)(std::string_view rest)) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert");
  std::string out;
  out.resize(input.size() * 2 + 16);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const auto grow = [&] {
    const std::size_t used = out.size() - outLeft;
    out.resize(out.size() * 2);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  while (inLeft > 0) {
    std::size_t pieceLeft = piece(std::string_view(in, inLeft));
    const std::size_t beyond = inLeft - pieceLeft;
    const std::size_t result = iconv(cd, &in, &pieceLeft, &outPtr, &outLeft);
    inLeft = beyond + pieceLeft;
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ or EINVAL: replace the offending character by one "?" and go on after it.
    if (outLeft == 0) grow();
    *outPtr++ = kUnmappable;
    --outLeft;
    std::size_t skip = badLength(std::string_view(in, inLeft));
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  out.resize(out.size() - outLeft);
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  return Convert(
      utf8, "CP932", "UTF-8",
      [](std::string_view rest) {
        // Skip a whole sequence only when its continuation bytes are really there.
        const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(rest[0]));
        for (std::size_t i = 1; i < n; ++i) {
          if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return i;
        }
        return n;
      },
      [](std::string_view rest) {
        // At most 256 bytes, ending in front of a character's first byte.
        constexpr std::size_t kPiece = 256;
        if (rest.size() <= kPiece) return rest.size();
        std::size_t n = kPiece;
        while (n > kPiece - 4 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
          --n;
        return n;
      });
}

std::string Cp932ToUtf8(std::string_view cp932) {
  return Convert(
      cp932, "UTF-8", "CP932",
      [](std::string_view rest) {
        std::size_t n = Cp932SequenceLength(static_cast<unsigned char>(rest[0]), rest.size());
        if (n == 2 && !IsTrailByte(static_cast<unsigned char>(rest[1]))) n = 1;
        return n;
      },
      [](std::string_view rest) { return rest.size(); });
}

}  // namespace zanvel
