// Reading input through read(2), with every failure reported by name and reason.
#include "cli/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "cli/stopping.h"

namespace zanvel::cli {

namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestRead = 16 * 1024 * 1024;

}  // namespace

void Block::Reserve(std::size_t more) {
  if (capacity_ - size_ >= more) return;
  if (more > std::numeric_limits<std::size_t>::max() / 2 - size_) throw std::bad_alloc();
  const std::size_t capacity = std::max({size_ + more, capacity_ * 2, kFirstBlock});
  char* p = static_cast<char*>(std::realloc(data_.get(), capacity));
  if (p == nullptr) throw std::bad_alloc();
  // No huge-page advice here, unlike the stack's chunks: measured side by side, read(2) into
  // an advised block made a column's sum slower (1.18 to 1.24 times the run without it beside
  // peers that churn memory, up to 1.4 times alone), the kernel finding and zeroing 2 MiB pages
  // inside the copy.
  data_.release();
  data_.reset(p);
  capacity_ = capacity;
}

void Block::DropFront(std::size_t n) {
  std::memmove(data_.get(), data_.get() + n, size_ - n);
  size_ -= n;
}

void Block::Release() {
  data_.reset();
  size_ = capacity_ = 0;
}

int Source::Open(const std::string& name) {
  if (name == "-") return STDIN_FILENO;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ReadError{name, errno};
  if (fd > STDERR_FILENO) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  if (high < 0) throw ReadError{name, error};
  return high;
}

std::string Source::DisplayName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

std::size_t Source::ReadSome(int fd, const std::string& name, Block& block) {
  // Ask for one byte beyond the limit, so that reaching it exactly is no error.
  const std::size_t allowed = limit_ - std::min(limit_, total_);
  std::size_t want = std::min(block.Room(), kLargestRead);
  if (allowed < want) want = allowed + 1;
  for (;;) {
    const ssize_t n = ::read(fd, block.End(), want);
    // A stop signal interrupts a read that waits, and ends a long read of files.
    CheckInterrupted();
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ReadError{name, errno};
    }
    total_ += static_cast<std::size_t>(n);
    if (total_ > limit_) throw InputTooLong{limit_};
    block.Grow(static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }
}

void Source::Count(std::size_t n) {
  total_ += std::min(n, limit_ - std::min(limit_, total_) + 1);
  if (total_ > limit_) throw InputTooLong{limit_};
}

void Source::ReadAll(int fd, const std::string& name, Block& block) {
  // A regular file is read into a block of its size at once; a pipe's block grows.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    block.Reserve(std::min(size, limit_) + 1);
  }
  for (;;) {
    block.Reserve(1);
    if (ReadSome(fd, name, block) == 0) return;
  }
}

}  // namespace zanvel::cli
