// Number text conversion in both directions, independent of the process locale.
#include "platform/numtext.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Exact wide integers for the rounding below, in 64-bit limbs: 32-bit targets have no
// 128-bit type.
struct Product {
  std::uint64_t low;
  std::uint64_t high;
};

constexpr Product Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide p = static_cast<Wide>(a) * b;
  return {static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(p >> 64)};
#else
  constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  const std::uint64_t lowLow = (a & kHalf) * (b & kHalf);
  const std::uint64_t lowHigh = (a & kHalf) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kHalf);
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
  return {(middle << 32) | (lowLow & kHalf),
          (a >> 32) * (b >> 32) + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32)};
#endif
}

// A 192-bit number, the lowest limb first.
struct Limbs {
  std::uint64_t w[3];
};

// 5^0 to 5^55, the largest power of five below 2^128.
constexpr int kLargestFive = 55;
constexpr std::array<Product, kLargestFive + 1> kFives = [] {
  std::array<Product, kLargestFive + 1> p{};
  p[0] = {1, 0};
  for (int i = 1; i <= kLargestFive; ++i) {
    const Product low = Multiply(p[i - 1].low, 5);
    p[i] = {low.low, p[i - 1].high * 5 + low.high};
  }
  return p;
}();

// 10^0 to 10^55 as extended values, for an estimate only (exact up to 10^27).
constexpr std::array<Extended, kLargestFive + 1> kTens = [] {
  std::array<Extended, kLargestFive + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= kLargestFive; ++i)
    p[i] = p[i - 1] * 10;
  return p;
}();

// c * 5^k: below 2^192 for every 64-bit c.
Limbs TimesFive(std::uint64_t c, int k) {
  const Product low = Multiply(c, kFives[k].low);
  const Product high = Multiply(c, kFives[k].high);
  const std::uint64_t middle = low.high + high.low;
  return {{low.low, middle, high.high + (middle < low.high ? 1 : 0)}};
}

// The 64 bits of n from bit k on (0 <= k < 192).
std::uint64_t BitsFrom(const Limbs& n, int k) {
  const int limb = k / 64;
  const int shift = k % 64;
  std::uint64_t bits = n.w[limb] >> shift;
  if (shift != 0 && limb < 2) bits |= n.w[limb + 1] << (64 - shift);
  return bits;
}

// n * 2^k for 0 <= k < 192, where the product stays below 2^192.
Limbs ShiftedLeft(const Limbs& n, int k) {
  const int limb = k / 64;
  const int shift = k % 64;
  Limbs out{{0, 0, 0}};
  for (int i = 2; i >= limb; --i) {
    out.w[i] = n.w[i - limb] << shift;
    if (shift != 0 && i - limb > 0) out.w[i] |= n.w[i - limb - 1] >> (64 - shift);
  }
  return out;
}

bool AtLeast(const Limbs& a, const Limbs& b) {
  for (int i = 2; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
  }
  return true;
}

// a * 10^s rounded to an integer, a half upwards, where a = m * 2^q, -55 <= s <= 55 and the
// scaled value lies below 10^16: exact.
std::uint64_t RoundScaled(Extended a, std::uint64_t m, int q, int s) {
  if (s >= 0) {
    // m * 5^s * 2^(q + s): a shift of the exact product, the bit below it deciding. s >= 0
    // only for a below 10^15, where q + s is below -13: a * 10^s is never an integer already.
    const Limbs n = TimesFive(m, s);
    const int shift = -(q + s);
    return BitsFrom(n, shift) + (BitsFrom(n, shift - 1) & 1);
  }
  // z = m * 2^q / 10^t: an estimate c from one extended division lies within 2^-4 of z, so
  // the rounded value is c, c - 1 or c + 1; 2z against 2c +- 1 in exact integers (both times
  // 5^t) tells which.
  const int t = -s;
  const Extended estimate = a / kTens[t] + 0.5L;
  std::uint64_t c = static_cast<std::uint64_t>(estimate);
  const int e = q + 1 - t;  // 2z * 5^t = m * 2^e
  const Limbs twice = e >= 0 ? ShiftedLeft(Limbs{{m, 0, 0}}, e) : Limbs{{m, 0, 0}};
  // Whether 2z >= odd.
  const auto reaches = [&](std::uint64_t odd) {
    const Limbs times = TimesFive(odd, t);
    return AtLeast(twice, e >= 0 ? times : ShiftedLeft(times, -e));
  };
  while (reaches(2 * c + 1))
    ++c;
  while (!reaches(2 * c - 1))
    --c;
  return c;
}

// RoundTo15 in exact integers, without the C library, for a normal value from about 1E-41 to
// 1E69 (15 digits at most 55 places either side of the point); false for any other.
bool RoundTo15Exactly(Extended a, Rounded15& r) {
  const ExtendedPattern pattern = PatternOf(a);
  const int biased = pattern.signAndExponent & 0x7FFF;
  if (biased == 0 || biased == 0x7FFF || (pattern.significand >> 63) == 0) return false;
  const int binary = biased - 16383;  // 2^binary <= a < 2^(binary + 1)
  if (binary < -200 || binary > 250) return false;
  // floor(binary * log10(2)), exact in this range: 10^x <= a < 10^(x + 2).
  const int x = (binary * 78913) >> 18;
  const int q = binary - 63;
  int s = 14 - x;
  if (s > kLargestFive || s - 1 < -kLargestFive) return false;
  constexpr std::uint64_t k1e14 = 100000000000000ULL;
  std::uint64_t d = RoundScaled(a, pattern.significand, q, s);
  if (d >= 10 * k1e14) {
    // a has one digit more before the point than x says, or 999...95 and more carried into
    // one: either way one digit less after the point gives 15 digits (the carry then gives
    // 10^14; a value below 2^(binary + 1) cannot carry into 10^15 once more).
    --s;
    d = RoundScaled(a, pattern.significand, q, s);
  }
  r.exponent = 14 - s;
  // Two digits a step, in 32-bit halves: 7 digits, then 8.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::uint32_t high = static_cast<std::uint32_t>(d / 100000000);
  std::uint32_t low = static_cast<std::uint32_t>(d % 100000000);
  for (int i = 13; i >= 7; i -= 2) {
    std::memcpy(r.digits + i, kPairs + 2 * (low % 100), 2);
    low /= 100;
  }
  for (int i = 5; i >= 1; i -= 2) {
    std::memcpy(r.digits + i, kPairs + 2 * (high % 100), 2);
    high /= 100;
  }
  r.digits[0] = static_cast<char>('0' + high);
  return true;
}

Rounded15 RoundTo15(Extended a) {
  Rounded15 r;
  if (RoundTo15Exactly(a, r)) return r;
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
