// CP932 transcoding through glibc's iconv converter "CP932", and the user's locale's
// character set through glibc's iconv and nl_langinfo.
#include "platform/cp932.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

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

// How a conversion goes on after input it cannot convert: one "?" (in the output's set) for
// `skip` bytes of the input.
struct FailRule {
  std::size_t (*skip)(std::string_view rest, std::size_t unit);
  std::size_t unit;  // the input's code unit: 2 for UTF-16, 4 for UTF-32, else 1
};

std::size_t SkipUnit(std::string_view, std::size_t unit) {
  return unit;
}
std::size_t SkipUtf8(std::string_view rest, std::size_t) {
  return Utf8BadLength(rest);
}

// Convert `input` through cd, in its present shift state, appending to `out`. With `final`,
// the input ends here: an unfinished character becomes "?" and the output's shift state is
// closed. Otherwise the bytes of an unfinished character at the end are left over; returns
// how many. glibc converts UTF-8 through an intermediate buffer and, after an unmappable
// character, converts the whole piece it was handed again; so the input goes to iconv in
// pieces that shrink after a failure and grow back after a success, and text full of
// unmappable characters still converts in linear time.
std::size_t ConvertStateful(iconv_t cd, std::string_view input, std::string& out, FailRule rule,
                            bool final, std::vector<LostCharacter>* lost = nullptr,
                            std::size_t base = 0) {
  std::size_t used = out.size();
  out.resize(used + input.size() + 16);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char* outPtr = out.data() + used;
  std::size_t outLeft = out.size() - used;
  const auto grow = [&] {
    used = out.size() - outLeft;
    out.resize(out.size() * 2 + 16);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  const auto put = [&](char c) {
    if (outLeft == 0) grow();
    *outPtr++ = c;
    --outLeft;
  };
  std::size_t pieceSize = kLargestPiece;
  std::size_t left = 0;
  while (inLeft > 0) {
    const std::size_t piece = rule.skip == &SkipUtf8
                                  ? Piece(std::string_view(in, inLeft), pieceSize)
                                  : std::min(pieceSize, inLeft);
    const bool more = piece < inLeft;  // input beyond this piece
    std::size_t pieceLeft = piece;
    const std::size_t result = iconv(cd, &in, &pieceLeft, &outPtr, &outLeft);
    inLeft -= piece - pieceLeft;
    if (result != static_cast<std::size_t>(-1)) {
      pieceSize = std::min(pieceSize * 2, kLargestPiece);
      continue;
    }
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // A character cut by the piece's end is taken whole with the next piece.
    if (errno == EINVAL && more) continue;
    if (errno == EINVAL && !final) {
      left = inLeft;
      break;
    }
    // Invalid, unmappable, or unfinished at the end of the text.
    pieceSize = kSmallestPiece;
    const std::size_t at = base + (out.size() - outLeft);
    put(kUnmappable);
    const std::size_t skip = std::min(rule.skip(std::string_view(in, inLeft), rule.unit), inLeft);
    if (lost != nullptr) lost->push_back({at, std::string(in, skip)});
    in += skip;
    inLeft -= skip;
  }
  if (final) {
    while (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
           errno == E2BIG)
      grow();
  }
  out.resize(out.size() - outLeft);
  return left;
}

// A whole text through cd, from its initial state, appended to out. `lost`: each "?" put,
// placed `base` bytes further on.
void ConvertWhole(iconv_t cd, std::string_view input, FailRule rule, std::string& out,
                  std::vector<LostCharacter>* lost = nullptr, std::size_t base = 0) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  ConvertStateful(cd, input, out, rule, true, lost, base);
}
std::string ConvertWhole(iconv_t cd, std::string_view input, FailRule rule) {
  std::string out;
  ConvertWhole(cd, input, rule, out);
  return out;
}

constexpr FailRule kFromUtf8{&SkipUtf8, 1};

const Converter& ToCp932() {
  thread_local const Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

// CP932's single bytes 0x00 to 0x7F are ASCII, so runs of ASCII are copied and iconv sees only
// the rest: ASCII text (a column of numbers, a short -e) never loads the converter module.
std::size_t Utf8ToCp932InPlace(char* text, std::size_t size, std::vector<LostCharacter>* lost) {
  // The conversion writes no further than it has read: a character of n UTF-8 bytes is at
  // most two CP932 bytes and never more than n, and a "?" stands for at least one byte.
  const auto place = [](char* out, std::string_view converted, const char* readTo) {
    if (out + converted.size() > readTo) throw std::runtime_error("CP932 text outgrew its input");
    std::memmove(out, converted.data(), converted.size());
    return out + converted.size();
  };
  constexpr std::size_t kChunk = 64 * 1024;  // bounds the buffer iconv writes into
  thread_local std::string converted;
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
      converted.clear();
      ConvertWhole(ToCp932().Handle(), chunk, kFromUtf8, converted, lost,
                   static_cast<std::size_t>(out - text));
      out = place(out, converted, chunk.data() + chunk.size());
    }
  }
  return static_cast<std::size_t>(out - text);
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string text(utf8);
  text.resize(Utf8ToCp932InPlace(text.data(), text.size()));
  return text;
}

std::string Utf8ToCp932(std::string_view utf8, std::vector<LostCharacter>& lost) {
  std::string text(utf8);
  text.resize(Utf8ToCp932InPlace(text.data(), text.size(), &lost));
  return text;
}

std::string Utf8ToCp932ByIconv(std::string_view utf8) {
  return ConvertWhole(ToCp932().Handle(), utf8, kFromUtf8);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  // The trace converts every step's few bytes, mostly digits and spaces.
  if (AsciiRun(cp932) == cp932.size()) return std::string(cp932);
  thread_local const Converter toUtf8("UTF-8", "CP932");
  // A lead byte takes its trail byte with it, when there is a valid one.
  constexpr FailRule rule{[](std::string_view rest, std::size_t) -> std::size_t {
                            const bool pair = IsLeadByte(static_cast<unsigned char>(rest[0])) &&
                                              rest.size() >= 2 &&
                                              IsTrailByte(static_cast<unsigned char>(rest[1]));
                            return pair ? 2 : 1;
                          },
                          1};
  return ConvertWhole(toUtf8.Handle(), cp932, rule);
}

}  // namespace zanvel

namespace zanvel {

namespace {

std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      folded += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      folded += c;
    }
  }
  return folded;
}

// The names under which glibc's iconv knows these two sets (glibc's own CP932 aliases).
bool NamesUtf8(std::string_view name) {
  return Folded(name) == "UTF8";
}
bool NamesCp932(std::string_view name) {
  const std::string folded = Folded(name);
  return folded == "CP932" || folded == "WINDOWS31J" || folded == "MS932";
}

// What the C and POSIX locales' nl_langinfo(CODESET) gives.
constexpr std::string_view kAsciiCodeset = "ANSI_X3.4-1968";

iconv_t Open(const std::string& to, const std::string& from) {
  return iconv_open(to.c_str(), from.c_str());
}
bool Opened(iconv_t cd) {
  return cd != reinterpret_cast<iconv_t>(-1);
}

// The length of the text without the bytes at its end that begin a UTF-8 character that is
// not finished yet but may still be.
std::size_t FinishedUtf8(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
    const std::size_t k = text.size() - back;
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) == 0x80) continue;
    const bool unfinished = Utf8SequenceLength(b) > back && Utf8BadLength(text.substr(k)) == back;
    return unfinished ? k : text.size();
  }
  return text.size();
}

// The name of the locale's character set, when the locale's name tells it without loading
// the locale: the C and POSIX locales, and names such as "ja_JP.UTF-8". Loading one costs
// some 100 microseconds, a good part of a short run.
std::optional<std::string> CodesetByName() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && name[0] != '\0') break;
    name = nullptr;
  }
  if (name == nullptr) return std::string(kAsciiCodeset);
  const std::string_view locale(name);
  if (locale == "C" || locale == "POSIX") return std::string(kAsciiCodeset);
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  if (NamesUtf8(codeset)) return std::string("UTF-8");
  return std::nullopt;
}

// The user's locale's character type, or none when it cannot be loaded.
locale_t UserCharacterType() {
  return newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
}

}  // namespace

// Another set goes to CP932 through UTF-8: iconv then reports only what is invalid in the
// set (skipped one code unit at a time), and the conversion from UTF-8 makes each character
// that CP932 lacks one "?" whatever its length.
struct Charset::Converters {
  iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
  std::size_t unit = 0;  // 0: not yet known

  ~Converters() {
    for (const iconv_t cd : {toUtf8, fromUtf8})
      if (Opened(cd)) iconv_close(cd);
  }
  static iconv_t Get(iconv_t& cd, const std::string& to, const std::string& from,
                     const std::string& name) {
    if (!Opened(cd)) cd = Open(to, from);
    if (!Opened(cd)) throw UnknownCharset{name};
    return cd;
  }
  // The set's code unit: how much longer a second line break makes its text.
  std::size_t Unit(const std::string& name) {
    if (unit != 0) return unit;
    unit = 1;
    if (!Opened(fromUtf8)) fromUtf8 = Open(name, "UTF-8");
    if (!Opened(fromUtf8)) return unit;
    const std::string one = ConvertWhole(fromUtf8, "\n", kFromUtf8);
    const std::string two = ConvertWhole(fromUtf8, "\n\n", kFromUtf8);
    if (two.size() > one.size()) unit = two.size() - one.size();
    return unit;
  }
};

Charset::Charset(std::string_view name)
    : name_(name),
      kind_(NamesUtf8(name)    ? Kind::Utf8
            : NamesCp932(name) ? Kind::Cp932
                               : Kind::Other) {
  if (kind_ != Kind::Other) return;
  if (name_.empty()) throw UnknownCharset{name_};  // iconv would take the locale's
  converters_ = std::make_unique<Converters>();
  Converters::Get(converters_->toUtf8, "UTF-8", name_, name_);
}

Charset::~Charset() = default;
Charset::Charset(Charset&&) noexcept = default;
Charset& Charset::operator=(Charset&&) noexcept = default;

Charset Charset::OfLocale() {
  std::optional<std::string> codeset = CodesetByName();
  if (!codeset) {
    codeset = std::string(kAsciiCodeset);
    if (const locale_t locale = UserCharacterType(); locale != static_cast<locale_t>(nullptr)) {
      codeset = nl_langinfo_l(CODESET, locale);
      freelocale(locale);
    }
  }
  if (*codeset == kAsciiCodeset) return Charset("UTF-8");
  try {
    return Charset(*codeset);
  } catch (const UnknownCharset&) {
    return Charset("UTF-8");
  }
}

std::string Charset::ToCp932(std::string_view text) const {
  if (kind_ == Kind::Utf8) return Utf8ToCp932(text);
  if (kind_ == Kind::Cp932) return std::string(text);
  return Utf8ToCp932(ToUtf8(text));
}

std::string Charset::FromUtf8(std::string_view utf8) const {
  if (kind_ == Kind::Utf8) return std::string(utf8);
  if (kind_ == Kind::Cp932) return Utf8ToCp932(utf8);
  return ConvertWhole(Converters::Get(converters_->fromUtf8, name_, "UTF-8", name_), utf8,
                      kFromUtf8);
}

std::string Charset::ToUtf8(std::string_view text) const {
  if (kind_ == Kind::Utf8) return std::string(text);
  if (kind_ == Kind::Cp932) return Cp932ToUtf8(text);
  return ConvertWhole(converters_->toUtf8, text, {&SkipUnit, converters_->Unit(name_)});
}

// The decoder's own converter to UTF-8, whose shift state runs on from piece to piece.
struct Cp932Decoder::State {
  iconv_t toUtf8;
  std::size_t unit;
  std::string utf8;  // the present piece's text in UTF-8
  ~State() { iconv_close(toUtf8); }
};

Cp932Decoder::Cp932Decoder(const Charset& charset) : kind_(charset.kind_) {
  if (kind_ != Charset::Kind::Other) return;
  const iconv_t cd = Open("UTF-8", charset.name_);
  if (!Opened(cd)) throw UnknownCharset{charset.name_};
  state_.reset(new State{cd, charset.converters_->Unit(charset.name_), {}});
}

Cp932Decoder::~Cp932Decoder() = default;

namespace {

// UTF-8 text's CP932 appended to `out`, with where it lost characters when asked.
void AppendUtf8(std::string_view utf8, std::string& out, std::vector<LostCharacter>* lost) {
  const std::size_t base = out.size();
  const std::size_t first = lost != nullptr ? lost->size() : 0;
  out += utf8;
  out.resize(base + Utf8ToCp932InPlace(out.data() + base, utf8.size(), lost));
  if (lost == nullptr) return;
  for (std::size_t i = first; i < lost->size(); ++i)
    (*lost)[i].at += base;  // placed behind what `out` held
}

}  // namespace

void Cp932Decoder::Feed(std::string_view piece, std::string& out,
                        std::vector<LostCharacter>* lost) {
  switch (kind_) {
    case Charset::Kind::Cp932:
      out.append(piece);
      return;
    case Charset::Kind::Utf8: {
      std::string text = std::exchange(kept_, std::string()) + std::string(piece);
      const std::size_t finished = FinishedUtf8(text);
      kept_ = text.substr(finished);
      text.resize(finished);
      AppendUtf8(text, out, lost);
      return;
    }
    case Charset::Kind::Other:
      break;
  }
  const std::string text = std::exchange(kept_, std::string()) + std::string(piece);
  state_->utf8.clear();
  const std::size_t left =
      ConvertStateful(state_->toUtf8, text, state_->utf8, {&SkipUnit, state_->unit}, false);
  kept_ = text.substr(text.size() - left);
  out += Utf8ToCp932(state_->utf8);
}

void Cp932Decoder::Finish(std::string& out, std::vector<LostCharacter>* lost) {
  if (kind_ == Charset::Kind::Other) {
    state_->utf8.clear();
    ConvertStateful(state_->toUtf8, kept_, state_->utf8, {&SkipUnit, state_->unit}, true);
    out += Utf8ToCp932(state_->utf8);
  } else if (kind_ == Charset::Kind::Utf8) {
    AppendUtf8(kept_, out, lost);
  } else {
    out += kept_;
  }
  kept_.clear();
}

ScopedLocaleCharacterType::ScopedLocaleCharacterType() : locale_(UserCharacterType()) {
  if (locale_ != static_cast<locale_t>(nullptr) &&
      nl_langinfo_l(CODESET, locale_) == kAsciiCodeset) {
    freelocale(locale_);
    locale_ = static_cast<locale_t>(nullptr);
  }
  if (locale_ == static_cast<locale_t>(nullptr)) {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  }
  if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
}

ScopedLocaleCharacterType::~ScopedLocaleCharacterType() {
  if (locale_ == static_cast<locale_t>(nullptr)) return;
  uselocale(previous_);
  freelocale(locale_);
}

}  // namespace zanvel
