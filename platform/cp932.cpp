// CP932 transcoding through glibc's iconv converter "CP932".
#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "stru2/stru2.h"

namespace zanvel {

namespace {

// Length of the UTF-8 sequence that lead byte b announces (1 for a byte that starts none).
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

// The next piece of UTF-8: at most `size` bytes, never ending inside the sequence that a lead
// byte before the cut announces. Continuation bytes behind a complete sequence are stray
// bytes, each invalid alone, so the piece may end among them. `size` is at least 4.
std::size_t Piece(std::string_view rest, std::size_t size) {
  if (rest.size() <= size) return rest.size();
  for (std::size_t back = 0; back < 4; ++back) {
    const std::size_t k = size - back;
    const auto b = static_cast<unsigned char>(rest[k]);
    if ((b & 0xC0) != 0x80) return k + Utf8SequenceLength(b) > size ? k : size;
  }
  return size;
}

// The converted text so far: out[0, used) is written, the rest is room.
struct Output {
  std::string text;
  std::size_t used = 0;

  void Room(std::size_t n) {
    if (text.size() - used < n) text.resize(std::max(text.size() * 2, used + n));
  }
};

// Convert `input` through iconv and append it to out.
void ConvertThroughIconv(std::string_view input, const Converter& converter, Direction direction,
                         Output& out) {
  const iconv_t cd = converter.Handle();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  out.Room(16);
  char* outPtr = out.text.data() + out.used;
  std::size_t outLeft = out.text.size() - out.used;
  const auto grow = [&] {
    out.used = out.text.size() - outLeft;
    out.Room(out.text.size());
    outPtr = out.text.data() + out.used;
    outLeft = out.text.size() - out.used;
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
  out.used = out.text.size() - outLeft;
}

std::string Convert(std::string_view input, const Converter& converter, Direction direction,
                    std::size_t room) {
  Output out;
  out.text.resize(room);
  ConvertThroughIconv(input, converter, direction, out);
  out.text.resize(out.used);
  return out.text;
}

// Length of the run of ASCII bytes at the front of the text, eight bytes at a time.
std::size_t AsciiRun(std::string_view text) {
  std::size_t n = 0;
  for (; n + 8 <= text.size(); n += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80)
    ++n;
  return n;
}

// Where the text that iconv converts next ends: behind its non-ASCII bytes and the short
// ASCII runs between them, so that iconv is not called for every word of a Japanese sentence.
std::size_t NonAsciiStretch(std::string_view text) {
  constexpr std::size_t kLongAsciiRun = 16;
  std::size_t n = 0;
  for (;;) {
    while (n < text.size() && static_cast<unsigned char>(text[n]) >= 0x80)
      ++n;
    if (n == text.size()) return n;
    const std::size_t run = AsciiRun(text.substr(n, kLongAsciiRun));
    if (run == kLongAsciiRun || n + run == text.size()) return n;
    n += run;
  }
}

// Whether this converter writes every ASCII byte as that same byte, so that runs of ASCII
// text may be copied without it. Asked once per converter: iconv decides the mapping.
bool MapsAsciiToItself(const Converter& converter, Direction direction) {
  std::string ascii(128, '\0');
  for (int b = 0; b < 128; ++b)
    ascii[b] = static_cast<char>(b);
  return Convert(ascii, converter, direction, ascii.size() + 16) == ascii;
}

// The maximal subpart at the front of `rest`: the longest prefix that is a whole UTF-8
// character or the start of one, and at least one byte. Its second byte has a narrower range
// after E0, ED, F0 and F4, which keeps out overlong forms, surrogates and values above
// U+10FFFF.
std::size_t Utf8BadLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t n = Utf8SequenceLength(lead);
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= rest.size()) return i;
    const auto b = static_cast<unsigned char>(rest[i]);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (b < low || b > high) return i;
  }
  return n;
}

constexpr Direction kFromUtf8{&Utf8BadLength, true};

const Converter& ToCp932() {
  thread_local const Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

std::size_t Utf8ToCp932InPlace(char* text, std::size_t size) {
  thread_local const bool copyAscii = MapsAsciiToItself(ToCp932(), kFromUtf8);
  // The conversion writes no further than it has read: a character of n UTF-8 bytes is at
  // most two CP932 bytes and never more than n, and a "?" stands for at least one byte.
  const auto place = [](char* out, std::string_view converted, const char* readTo) {
    if (out + converted.size() > readTo) throw std::runtime_error("CP932 text outgrew its input");
    std::memmove(out, converted.data(), converted.size());
    return out + converted.size();
  };
  if (!copyAscii) {
    return static_cast<std::size_t>(
        place(text, Utf8ToCp932ByIconv(std::string_view(text, size)), text + size) - text);
  }
  constexpr std::size_t kChunk = 64 * 1024;  // bounds the buffer iconv writes into
  thread_local Output converted;
  char* out = text;
  std::string_view rest(text, size);
  while (!rest.empty()) {
    const std::size_t ascii = AsciiRun(rest);
    if (out != rest.data()) std::memmove(out, rest.data(), ascii);
    out += ascii;
    rest.remove_prefix(ascii);
    if (rest.empty()) break;
    std::string_view stretch = rest.substr(0, NonAsciiStretch(rest));
    rest.remove_prefix(stretch.size());
    while (!stretch.empty()) {
      const std::string_view chunk = stretch.substr(0, Piece(stretch, kChunk));
      stretch.remove_prefix(chunk.size());
      converted.used = 0;
      if (converted.text.size() < chunk.size() + 16) converted.text.resize(chunk.size() + 16);
      ConvertThroughIconv(chunk, ToCp932(), kFromUtf8, converted);
      out = place(out, std::string_view(converted.text.data(), converted.used),
                  chunk.data() + chunk.size());
    }
  }
  return static_cast<std::size_t>(out - text);
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string text(utf8);
  text.resize(Utf8ToCp932InPlace(text.data(), text.size()));
  return text;
}

std::string Utf8ToCp932ByIconv(std::string_view utf8) {
  return Convert(utf8, ToCp932(), kFromUtf8, utf8.size() + 16);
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
  return Convert(cp932, toUtf8, direction, cp932.size() * 2 + 16);
}

}  // namespace zanvel
