// Preloaded into zanvel-calc by the pseudo-terminal test: dlopen of libedit fails as it does on
// a system without the library (the real dlopen is asked for a file that is not there, so that
// dlerror says why), without privileges to hide the installed one.
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
  using Dlopen = void* (*)(const char*, int);
  static const Dlopen real = reinterpret_cast<Dlopen>(::dlsym(RTLD_NEXT, "dlopen"));
  if (file != nullptr && std::strstr(file, "libedit") != nullptr) {
    return real("/nonexistent/libedit.so.2", mode);
  }
  return real(file, mode);
}
