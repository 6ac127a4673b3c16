// Checked output through write(2).
#include "cli/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zanvel::cli {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Write all of `text`; the errno value of the failure, or 0.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool IsPipeOrSocket(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

Output::Output(int fd)
    : fd_(fd), live_(IsPipeOrSocket(fd) || ::isatty(fd) == 1), terminal_(::isatty(fd) == 1) {
  buffer_.reserve(kBufferSize);
}

void Output::Write(std::string_view text) {
  if (buffer_.size() + text.size() > kBufferSize) Flush();
  if (text.size() >= kBufferSize) {
    if (const int error = WriteAll(fd_, text)) throw WriteError{error};
    return;
  }
  buffer_ += text;
}

void Output::Put(char c) {
  if (buffer_.size() >= kBufferSize) Flush();
  buffer_ += c;
}

void Output::Flush() {
  if (buffer_.empty()) return;
  const int error = WriteAll(fd_, buffer_);
  buffer_.clear();
  committed_ = 0;
  if (error) throw WriteError{error};
}

void Output::Close() {
  Flush();
  // A close that fails reports a write the kernel could not complete (on NFS, for example).
  // EINTR leaves the descriptor closed on Linux: nothing was lost.
  if (::close(fd_) != 0 && errno != EINTR) throw WriteError{errno};
}

void ReportError(std::string_view text) {
  WriteAll(STDERR_FILENO, text);
}

}  // namespace zanvel::cli
