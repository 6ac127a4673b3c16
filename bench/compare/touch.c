// The machine's limit for any program that reads the whole file: read it in one block, as the
// floor and zanvel-calc do, and touch every byte once (a sum of the bytes, printed, so that
// none of it is left out).   touch FILE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: touch FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (f == NULL || fseek(f, 0, SEEK_END) != 0) return 2;
  const long size = ftell(f);
  rewind(f);
  unsigned char* text = malloc((size_t)size + 8);
  if (text == NULL || fread(text, 1, (size_t)size, f) != (size_t)size) return 2;
  fclose(f);
  uint64_t sum = 0;
  long i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    memcpy(&word, text + i, 8);
    sum += (word & 0x00FF00FF00FF00FFULL) + ((word >> 8) & 0x00FF00FF00FF00FFULL);
  }
  for (; i < size; ++i)
    sum += text[i];
  printf("%llu\n", (unsigned long long)sum);
  return 0;
}
