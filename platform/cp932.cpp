// CP932 transcoding through glibc's iconv converter "CP932".
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "stru2/stru2.h"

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

// Valid CP932 trail bytes: 0x40 to 0x7E and 0x80 to 0xFC.
bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// A converter opened once per thread and direction: opening one costs far more than
// converting a line, and the window converts its input line by line.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t Handle() const { return cd_; }

 private:
  iconv_t cd_;
};

struct Direction {
  // How many bytes the character that failed at the front of `rest` covers.
  std::size_t (*badLength)(std::string_view rest);
  // Whether the input is UTF-8. glibc converts UTF-8 to CP932 through an intermediate
  // buffer and, after an unmappable character, converts the whole piece it was handed again;
  // such input goes to iconv in pieces that shrink after a failure and grow back after a
  // success, so text full of unmappable characters still converts in linear time.
  bool inPieces;
};

constexpr std::size_t kLargestPiece = 4096;
constexpr std::size_t kSmallestPiece = 16;

// The next piece of UTF-8: at most `size` bytes, ending in front of a character's first byte.
std::size_t Piece(std::string_view rest, std::size_t size) {
  if (rest.size() <= size) return rest.size();
  std::size_t n = size;
  while (n > size - 4 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
    --n;
  return n;
}

std::string Convert(std::string_view input, const Converter& converter, Direction direction) {
  const iconv_t cd = converter.Handle();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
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
  std::size_t pieceSize = kLargestPiece;
  while (inLeft > 0) {
    std::size_t pieceLeft =
        direction.inPieces ? Piece(std::string_view(in, inLeft), pieceSize) : inLeft;
    const std::size_t beyond = inLeft - pieceLeft;
    const std::size_t result = iconv(cd, &in, &pieceLeft, &outPtr, &outLeft);
    inLeft = beyond + pieceLeft;
    if (result != static_cast<std::size_t>(-1)) {
      pieceSize = std::min(pieceSize * 2, kLargestPiece);
      continue;
    }
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ or EINVAL: replace the offending character by one "?" and go on after it.
    pieceSize = kSmallestPiece;
    if (outLeft == 0) grow();
    *outPtr++ = kUnmappable;
    --outLeft;
    std::size_t skip = direction.badLength(std::string_view(in, inLeft));
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local const Converter toCp932("CP932", "UTF-8");
  constexpr Direction direction{
      [](std::string_view rest) {
        // Skip a whole sequence only when its continuation bytes are really there.
        const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(rest[0]));
        for (std::size_t i = 1; i < n; ++i) {
          if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return i;
        }
        return n;
      },
      true};
  return Convert(utf8, toCp932, direction);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  thread_local const Converter toUtf8("UTF-8", "CP932");
  constexpr Direction direction{
      [](std::string_view rest) -> std::size_t {
        // A lead byte takes its trail byte with it, when there is a valid one.
        const bool pair = IsLeadByte(static_cast<unsigned char>(rest[0])) && rest.size() >= 2 &&
                          IsTrailByte(static_cast<unsigned char>(rest[1]));
        return pair ? 2 : 1;
      },
      false};
  return Convert(cp932, toUtf8, direction);
}

}  // namespace zanvel
