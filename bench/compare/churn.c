// A neighbour that churns memory: allocates a block, writes every page of it, frees it, and
// again, until it is killed. Such peers make the kernel (and, on a virtual machine, the host)
// find and back fresh pages for everyone else.   churn MIB
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const size_t bytes = (size_t)atol(argv[1]) << 20;
  const long page = sysconf(_SC_PAGESIZE);
  for (unsigned round = 0;; ++round) {
    // volatile: the writes are the point, and must not be optimised away with the block.
    volatile char* block = malloc(bytes);
    if (block == NULL) return 1;
    for (size_t i = 0; i < bytes; i += (size_t)page)
      block[i] = (char)round;
    free((char*)block);  // a block this large goes back to the kernel at once
  }
}
