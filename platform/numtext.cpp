// Number text conversion in both directions, independent of the process locale.
#include "platform/numtext.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zanvel {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The "C" locale object for strtold_l; the process locale is never consulted.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Whether text is digits with at most one point (at least one digit), then optionally
// E or e, a sign, and at least one digit.
bool IsNumberText(std::string_view text) {
  std::size_t i = 0;
  int digits = 0;
  int points = 0;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      ++points;
    } else {
      ++digits;
    }
  }
  if (digits == 0 || points > 1) return false;
  if (i == text.size()) return true;
  if ((text[i] != 'E' && text[i] != 'e') || i + 1 >= text.size()) return false;
  if (text[i + 1] != '+' && text[i + 1] != '-') return false;
  i += 2;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// Fifteen significant digits and the decimal exponent of the first one.
struct Rounded15 {
  char digits[15];
  int exponent;
};

// Whether a (positive, finite) is exactly halfway between two 15-digit decimals. Then its
// exact decimal expansion has 16 significant digits ending in 5; a = m * 2^e with m odd is
// P * 10^e with P = m * 5^-e (e < 0) or P = m / 5^e (e >= 0, when 5^e divides m).
bool ExactTie(Extended a, Rounded15& away) {
  int k;
  const Extended f = std::frexp(a, &k);  // a = f * 2^k, 0.5 <= f < 1
  std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 64));
  int e = k - 64;
  if (m == 0) return false;  // only for a value that is no finite non-zero number
  while ((m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  if (e < -27 || e > 27) return false;  // 5^28 > 2^64: P would have too many digits
  std::uint64_t five = 1;
  for (int i = 0; i < (e < 0 ? -e : e); ++i)
    five *= 5;
  constexpr std::uint64_t k1e15 = 1000000000000000ULL;
  std::uint64_t p;
  if (e < 0) {
    // Only a P below 10^16 can be a tie, and such a product fits in 64 bits: a larger one is
    // refused before it could wrap (no 128-bit type on 32-bit targets).
    if (m > (10 * k1e15 - 1) / five) return false;
    p = m * five;
  } else {
    if (m % five != 0) return false;
    p = m / five;
  }
  if (p < k1e15 || p >= 10 * k1e15 || p % 10 != 5) return false;
  std::uint64_t n = p / 10 + 1;  // away from zero
  away.exponent = e + 15;
  if (n == k1e15) {  // 999...9 carried into a new digit
    n /= 10;
    ++away.exponent;
  }
  for (int i = 14; i >= 0; --i) {
    away.digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return true;
}

Rounded15 RoundTo15(Extended a) {
  Rounded15 r;
  if (ExactTie(a, r)) return r;
  // to_chars rounds the exact value to nearest; only an exact tie needs the fix above.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  // buf holds "d.dddddddddddddde+XX"
  r.digits[0] = buf[0];
  for (int i = 0; i < 14; ++i)
    r.digits[i + 1] = buf[2 + i];
  std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, r.exponent);
  return r;
}

}  // namespace

std::optional<Extended> StrToFloat(const std::string& text) {
  if (!IsNumberText(text)) return std::nullopt;
  char* end = nullptr;
  const Extended v = strtold_l(text.c_str(), &end, CLocale());
  if (end != text.c_str() + text.size() || std::isinf(v)) return std::nullopt;
  return v;  // an underflow (ERANGE with a finite value) is accepted
}

std::string FloatToStr(Extended v) {
  if (v == 0) return "0";  // either sign
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  const Rounded15 r = RoundTo15(std::fabs(v));
  int length = 15;
  while (length > 1 && r.digits[length - 1] == '0')
    --length;
  const std::string_view sig(r.digits, length);
  const int x = r.exponent;

  std::string out;
  if (std::signbit(v)) out += '-';
  if (x >= -5 && x <= 14) {
    if (x >= 0) {
      const int intDigits = x + 1;
      if (length <= intDigits) {
        out += sig;
        out.append(intDigits - length, '0');
      } else {
        out += sig.substr(0, intDigits);
        out += '.';
        out += sig.substr(intDigits);
      }
    } else {
      out += "0.";
      out.append(-x - 1, '0');
      out += sig;
    }
  } else {
    out += sig[0];
    if (length > 1) {
      out += '.';
      out += sig.substr(1);
    }
    out += 'E';
    out += std::to_string(x);
  }
  return out;
}

}  // namespace zanvel
