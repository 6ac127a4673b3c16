// The floor for parsing and adding extended values: read the file in one block, strtold every
// number in it and add them up.   floor FILE
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (f == NULL || fseek(f, 0, SEEK_END) != 0) return 2;
  const long size = ftell(f);
  rewind(f);
  char* text = malloc((size_t)size + 1);
  if (text == NULL || fread(text, 1, (size_t)size, f) != (size_t)size) return 2;
  text[size] = '\0';
  fclose(f);
  long double sum = 0;
  for (char* p = text; *p != '\0';) {
    char* end;
    const long double v = strtold(p, &end);
    if (end == p) {
      ++p;  // not a number (the closing word, line breaks): step over one byte
    } else {
      sum += v;
      p = end;
    }
  }
  printf("%.15Lg\n", sum);
  free(text);
  return 0;
}
