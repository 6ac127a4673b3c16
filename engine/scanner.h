// The scanner: how a CP932 sentence text is read, token by token, and where a reading may
// start afresh. The one statement of the reading rule; the evaluation loop, its reading ahead,
// the sentence reader, the trace and the window's colours all take their tokens from here. A
// pure function of the text: no stack, no message, no floating-point fault.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/keywords.h"
#include "platform/assert.h"
#include "platform/extended.h"

namespace zanvel {

enum class TokenKind : std::uint8_t {
  Comment,  // a brace comment, braces included (an unclosed one takes the rest of the text)
  Number,   // what the number reader takes, sign and exponent included
  Word,     // an operation word
  Dropped,  // one character that begins none of these
};

struct Token {
  Extended value = 0;      // a number's value, sign applied, unless it is malformed
  std::size_t size = 0;    // the bytes it takes from the front of the text
  OperationCode code = 0;  // a word's operation
  TokenKind kind = TokenKind::Dropped;
  bool malformed = false;  // a number that does not convert

  // A number's value, or none for a malformed number.
  std::optional<Extended> Value() const {
    return malformed ? std::nullopt : std::optional<Extended>(value);
  }
};

namespace detail {

// What the first byte of a text says of its token: always a number, always one dropped byte
// (a byte that is no lead byte and begins no comment, number or word), a word or a dropped
// character (a byte that begins no comment and no number whatever follows it), or more is to
// be looked at. Derived when the engine is compiled (engine/scanner.cpp) from the comment and
// number rules and the vocabulary themselves, so that a change to those changes it too.
enum class FirstByte : std::uint8_t { More, Number, DroppedByte, WordOrDropped };
extern const std::array<FirstByte, 256> kFirstByte;

Token NumberToken(std::string_view text);
Token WordOrDroppedToken(std::string_view text);
Token OtherToken(std::string_view text);

}  // namespace detail

// The token at the front of a text that is not empty, as the evaluation loop takes it: a
// leading brace comment; else a number; else the first operation word of the table that
// starts the text; else one character. Inline for the common cases, which a loop over the
// tokens then takes without a call.
inline Token NextToken(std::string_view text) {
  ZANVEL_ASSERT(!text.empty());
  switch (detail::kFirstByte[static_cast<unsigned char>(text[0])]) {
    case detail::FirstByte::Number:
      return detail::NumberToken(text);
    case detail::FirstByte::DroppedByte: {
      Token token;
      token.size = 1;
      return token;
    }
    case detail::FirstByte::WordOrDropped:
      return detail::WordOrDroppedToken(text);
    case detail::FirstByte::More:
      break;
  }
  return detail::OtherToken(text);
}

// The bytes of the characters in a row at the front of the text, at most `most` of them, that
// each are a Dropped token of their own whatever follows them (0 when the first is not).
std::size_t DroppedRun(std::string_view text, std::size_t most);

// Whether a whole CP932 character opens a brace comment (where a token begins), and whether
// it closes one (inside a comment): a comment runs from its opening character to the first
// closing one.
bool OpensComment(std::string_view character);
bool ClosesComment(std::string_view character);

// Whether a reading that starts right behind this whole CP932 character agrees with the
// reading from the text's start, when the character is not inside a comment: it is always
// dropped, and no number, word or brace holds it.
bool RestartsAfter(std::string_view character);

// The same for a byte read in any place of a text: true only for a byte that is a character
// by itself wherever it stands (it is never the second byte of a CP932 character) and that
// RestartsAfter. A text can be cut behind such a byte without decoding it from its start.
bool RestartsAfterByte(unsigned char byte);

}  // namespace zanvel
