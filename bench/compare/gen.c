// Writes the column-sum input: N random numbers of 6 to 15 significant digits, 30 % negative,
// 20 % with an exponent, one a line with a trailing space, then 「合計」 (UTF-8).
//   gen N SEED > file
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t state;

// xorshift64*: the same file for the same seed on every machine.
static uint64_t Next(void) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 2685821657736338717ULL;
}

static unsigned Below(unsigned n) {
  return (unsigned)((Next() >> 32) % n);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: gen N SEED\n");
    return 2;
  }
  const long n = atol(argv[1]);
  state = strtoull(argv[2], NULL, 10) * 0x9E3779B97F4A7C15ULL + 1;
  static char buf[1 << 16];
  setvbuf(stdout, buf, _IOFBF, sizeof buf);
  for (long i = 0; i < n; ++i) {
    char line[40];
    int k = 0;
    if (Below(100) < 30) line[k++] = '-';
    const unsigned digits = 6 + Below(10);
    const unsigned point = Below(digits + 1);  // digits before the point; digits: none
    for (unsigned d = 0; d < digits; ++d) {
      if (d == point && d > 0) line[k++] = '.';
      line[k++] = (char)('0' + (d == 0 ? 1 + Below(9) : Below(10)));
    }
    if (Below(100) < 20) {
      line[k++] = 'E';
      line[k++] = Below(2) ? '+' : '-';
      k += sprintf(line + k, "%u", 1 + Below(20));
    }
    line[k++] = ' ';
    line[k++] = '\n';
    fwrite(line, 1, (size_t)k, stdout);
  }
  fputs("合計\n", stdout);
  return fflush(stdout) == 0 ? 0 : 1;
}
