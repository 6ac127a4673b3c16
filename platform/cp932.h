// CP932 transcoding: the one place where outside text (UTF-8, the user's locale's character
// set, a set named by the user) meets the engine's CP932 bytes, and the one place that reads
// the locale.
#pragma once

#include <locale.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zanvel {

// The byte that stands for a character CP932 cannot represent, and for invalid input: "?"
// is no digit, sign, brace or keyword byte, so the engine always drops it.
inline constexpr char kUnmappable = '?';

// UTF-8 to CP932. U+2212 MINUS SIGN and U+FF0D FULLWIDTH HYPHEN-MINUS both become "－" (81 7C),
// as Japanese input methods type it.
//
// The one rule for what is not a CP932 character, which every conversion below follows:
// - every valid UTF-8 character that CP932 holds is converted, wherever it stands;
// - a valid character that CP932 cannot hold becomes one "?";
// - invalid UTF-8 becomes one "?" for each maximal subpart: the longest run of bytes that
//   starts a valid character but does not complete it (a cut-off "E3 81" is one "?"), or else
//   a single byte that starts none (a stray continuation byte, C0, C1, F5 to FF; an overlong
//   form, a surrogate or a value above U+10FFFF is a lead byte alone, then stray bytes). So
//   "E9 20" gives "? ", "E0 80 80" gives "???" and "D0 B2 A0 82" gives "84 72 3F 3F".
std::string Utf8ToCp932(std::string_view utf8);

// A character of the text converted that CP932 cannot represent, or invalid bytes there: where
// the conversion put its "?", and what stood there.
struct LostCharacter {
  std::size_t at = 0;    // byte offset of the "?" in the CP932 text
  std::string original;  // the UTF-8 character, or the invalid bytes as they were
  bool operator==(const LostCharacter&) const = default;
};

// The same conversion, each "?" it puts for a character that CP932 lacks or for invalid bytes
// appended to `lost` (in order); a "?" of the text itself is none.
std::string Utf8ToCp932(std::string_view utf8, std::vector<LostCharacter>& lost);

// The same conversion in place: the CP932 text is never longer than the UTF-8 text. Returns
// its length. For large inputs, which then need no second buffer. `lost`: as above, if given.
std::size_t Utf8ToCp932InPlace(char* text, std::size_t size,
                               std::vector<LostCharacter>* lost = nullptr);

// The same conversion with every byte handed to iconv; kept as the reference for tests (the
// conversion above copies runs of ASCII bytes itself, once iconv has shown it maps each to
// itself).
std::string Utf8ToCp932ByIconv(std::string_view utf8);

// CP932 to UTF-8. Bytes that are no valid CP932 character become "?".
std::string Cp932ToUtf8(std::string_view cp932);

// A character set that iconv does not know, or cannot convert to and from.
struct UnknownCharset {
  std::string name;
};

// A character set of text from and for the outside world: the user's locale's, or one the
// user names (any name iconv knows: "EUC-JP", "SHIFT_JIS", "UTF-16", "ISO-2022-JP").
class Charset {
 public:
  // Throws UnknownCharset.
  explicit Charset(std::string_view name);
  ~Charset();
  Charset(Charset&&) noexcept;
  Charset& operator=(Charset&&) noexcept;

  // The character set of the user's locale (LC_ALL, LC_CTYPE, LANG) as nl_langinfo(CODESET)
  // names it, read without changing the process locale. The C and POSIX locales, and a locale
  // that is not installed (which leaves a program in the C locale), count as UTF-8.
  static Charset OfLocale();

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return kind_ == Kind::Utf8; }
  bool IsCp932() const { return kind_ == Kind::Cp932; }

  // Text in this set to CP932, by the same rule as Utf8ToCp932: what is invalid or has no
  // CP932 form becomes "?"; line breaks stay where they are.
  std::string ToCp932(std::string_view text) const;
  // UTF-8 text in this set; a character it cannot hold becomes "?". The set must hold ASCII
  // as ASCII (every locale's does).
  std::string FromUtf8(std::string_view utf8) const;
  // Text in this set as UTF-8; what is invalid becomes "?".
  std::string ToUtf8(std::string_view text) const;

 private:
  friend class Cp932Decoder;
  enum class Kind { Utf8, Cp932, Other };
  struct Converters;
  std::string name_;
  Kind kind_;
  std::unique_ptr<Converters> converters_;  // Other only
};

// Text in a character set to CP932 as it arrives in pieces, a character possibly cut between
// two of them: the result is that of the whole text. It keeps no reference to the set.
class Cp932Decoder {
 public:
  explicit Cp932Decoder(const Charset& charset);
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  // Append the CP932 of `piece` to `out`, keeping back the bytes at its end that begin a
  // character the next piece may complete. `lost`: where UTF-8 text lost characters, in
  // offsets of `out` (CP932 text loses none; other sets are not reported).
  void Feed(std::string_view piece, std::string& out, std::vector<LostCharacter>* lost = nullptr);
  // The end of the text: what was kept back becomes "?".
  void Finish(std::string& out, std::vector<LostCharacter>* lost = nullptr);

 private:
  Charset::Kind kind_;
  std::string kept_;
  struct State;
  std::unique_ptr<State> state_;  // Other only: the converter and its shift state
};

// While it lives, the calling thread's character type (how the C library reads and writes
// multibyte characters, as a line editor does) is the user's locale's, or UTF-8 where that is
// the C or POSIX locale; the process locale is left alone.
class ScopedLocaleCharacterType {
 public:
  ScopedLocaleCharacterType();
  ~ScopedLocaleCharacterType();
  ScopedLocaleCharacterType(const ScopedLocaleCharacterType&) = delete;
  ScopedLocaleCharacterType& operator=(const ScopedLocaleCharacterType&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace zanvel
