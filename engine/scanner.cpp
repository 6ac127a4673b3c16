// The scanner: comments, numbers, words and dropped characters, in the evaluation loop's order.
#include "engine/scanner.h"

#include <array>
#include <vector>

#include "engine/generated/keywords_cp932.h"
#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"
#include "engine/internal/number.h"
#include "engine/number.h"
#include "platform/assert.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

constexpr std::string_view kOpenBrace = "{";
constexpr std::string_view kOpenBraceWide = "\x81\x6F";  // ｛
constexpr std::string_view kCloseBrace = "}";
constexpr std::string_view kCloseBraceWide = "\x81\x70";  // ｝

constexpr bool StartsComment(std::string_view text) {
  return text.starts_with(kOpenBrace) || text.starts_with(kOpenBraceWide);
}

constexpr bool StartsNumber(std::string_view text) {
  if (text.empty()) return false;
  if (detail::SignLength(text) > 0) return true;
  // A digit of either width; ReadNumberChar takes a copy.
  const char c = detail::ReadNumberChar(text);
  return c >= '0' && c <= '9';
}

// The first-byte table from the rules above and the vocabulary: a byte's class is what a
// comment or a number makes of every text of two bytes that it begins (no rule looks further
// to begin a token) and of the byte alone, and whether a word begins with it.
constexpr std::array<detail::FirstByte, 256> FirstBytes() {
  using detail::FirstByte;
  std::array<bool, 256> beginsWord{};
  for (const std::string_view keyword : generated::kKeywordsCp932) {
    if (!keyword.empty()) beginsWord[static_cast<unsigned char>(keyword[0])] = true;
  }
  std::array<FirstByte, 256> first{};
  for (unsigned b = 0; b < 0x100; ++b) {
    const char pair[2] = {static_cast<char>(b), 0};
    bool number = StartsNumber(std::string_view(pair, 1));
    bool some = number || StartsComment(std::string_view(pair, 1));
    bool all = number;
    for (unsigned second = 0; second < 0x100; ++second) {
      const char text[2] = {static_cast<char>(b), static_cast<char>(second)};
      const std::string_view two(text, 2);
      const bool n = StartsNumber(two);
      some = some || n || StartsComment(two);
      all = all && n;
    }
    if (all)
      first[b] = FirstByte::Number;
    else if (some)
      first[b] = FirstByte::More;
    else if (!IsLeadByte(static_cast<unsigned char>(b)) && !beginsWord[b])
      first[b] = FirstByte::DroppedByte;
    else
      first[b] = FirstByte::WordOrDropped;
  }
  return first;
}

// Whether the front character begins no comment, number or word whatever follows it, so that
// it is dropped.
bool StartsNothing(std::string_view text) {
  switch (detail::kFirstByte[static_cast<unsigned char>(text[0])]) {
    case detail::FirstByte::Number:
      return false;
    case detail::FirstByte::DroppedByte:
      return true;
    case detail::FirstByte::WordOrDropped:
      return !MayStartKeyword(text);
    case detail::FirstByte::More:
      break;
  }
  return !StartsComment(text) && !IsNumberStart(text) && !MayStartKeyword(text);
}

// Whether a reading starts afresh after a whole character, found from the tokens themselves:
// the character is dropped, and no word, number or closing brace holds it.
class Restarts {
 public:
  Restarts() : inWord_(0x10000, false) {
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      for (std::string_view k = KeywordCp932(code); !k.empty(); k.remove_prefix(CharLength(k)))
        inWord_[Code(k.substr(0, CharLength(k)))] = true;
    }
    for (unsigned b = 0; b < 0x100; ++b) {
      const char c = static_cast<char>(b);
      singleByte_[b] = !IsLeadByte(c) && Find(std::string_view(&c, 1));
    }
  }
  bool After(std::string_view character) const {
    return character.size() == 1 ? singleByte_[static_cast<unsigned char>(character[0])]
                                 : Find(character);
  }

 private:
  static unsigned Code(std::string_view c) {
    return c.size() == 1
               ? static_cast<unsigned char>(c[0])
               : static_cast<unsigned char>(c[0]) * 256u + static_cast<unsigned char>(c[1]);
  }
  bool Find(std::string_view c) const {
    return NextToken(c).kind == TokenKind::Dropped && !inWord_[Code(c)] && !MayBeInNumber(c) &&
           !ClosesComment(c);
  }
  std::vector<bool> inWord_;
  std::array<bool, 256> singleByte_{};
};

const Restarts& GetRestarts() {
  static const Restarts restarts;
  return restarts;
}

Token CommentToken(std::string_view text) {
  std::string_view rest = text;
  SkipComment(rest);
  Token token;
  token.kind = TokenKind::Comment;
  token.size = text.size() - rest.size();
  return token;
}

}  // namespace

namespace detail {

constinit const std::array<FirstByte, 256> kFirstByte = FirstBytes();

Token NumberToken(std::string_view text) {
  std::string_view rest = text;
  Token token;
  token.kind = TokenKind::Number;
  const std::optional<Extended> value = ReadNumberValue(rest);
  token.value = value.value_or(0);
  token.malformed = !value;
  token.size = text.size() - rest.size();
  return token;
}

Token OtherToken(std::string_view text) {
  ZANVEL_ASSERT(!text.empty());
  if (IsNumberStart(text)) return NumberToken(text);
  if (StartsComment(text)) return CommentToken(text);
  return WordOrDroppedToken(text);
}

Token WordOrDroppedToken(std::string_view text) {
  Token token;
  if (MayStartKeyword(text)) {
    if (const OperationCode code = FindKeyword(text); code != 0) {
      token.kind = TokenKind::Word;
      token.code = code;
      token.size = KeywordCp932(code).size();
      return token;
    }
  }
  token.size = CharLength(text);
  return token;
}

}  // namespace detail

std::size_t DroppedRun(std::string_view text, std::size_t most) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < most && at < text.size() && StartsNothing(text.substr(at)); ++n)
    at += CharLength(text.substr(at));
  return at;
}

bool RestartsAfter(std::string_view character) {
  ZANVEL_ASSERT(!character.empty() && character.size() == CharLength(character));
  return GetRestarts().After(character);
}

bool RestartsAfterByte(unsigned char byte) {
  // Every second byte of a CP932 character is 0x40 or above.
  if (byte >= 0x40) return false;
  const char c = static_cast<char>(byte);
  return GetRestarts().After(std::string_view(&c, 1));
}

bool OpensComment(std::string_view character) {
  return character.size() == CharLength(character) && StartsComment(character);
}

bool ClosesComment(std::string_view character) {
  return character == kCloseBrace || character == kCloseBraceWide;
}

bool SkipComment(std::string_view& text) {
  if (!StartsComment(text)) return false;
  while (!text.empty()) {
    if (ClosesComment(TakeChar(text))) break;
  }
  return true;
}

std::string_view TakeChar(std::string_view& text) {
  ZANVEL_ASSERT(!text.empty());
  const std::size_t n = CharLength(text);
  const std::string_view c = text.substr(0, n);
  text.remove_prefix(n);
  return c;
}

bool IsNumberStart(std::string_view text) {
  return StartsNumber(text);
}

void SkipChar(std::string_view& text) {
  if (!text.empty()) TakeChar(text);
}

}  // namespace zanvel
