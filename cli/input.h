// Reading sentence text: whole files in large pieces, with every read failure reported.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace zanvel::cli {

// Opening or reading `name` failed; `error` is the errno value.
struct ReadError {
  std::string name;
  int error;
};

// More than the allowed number of bytes arrived.
struct InputTooLong {
  std::size_t limit;
};

// A growing byte buffer. realloc lets glibc move a large block by remapping its pages, so a
// pipe of unknown length costs no second copy of what has arrived.
class Block {
 public:
  std::string_view View() const { return {data_.get(), size_}; }
  char* Data() { return data_.get(); }
  std::size_t Size() const { return size_; }
  // Room for at least `more` bytes after the current end; throws std::bad_alloc.
  void Reserve(std::size_t more);
  char* End() { return data_.get() + size_; }
  std::size_t Room() const { return capacity_ - size_; }
  void Grow(std::size_t n) { size_ += n; }
  void Shrink(std::size_t size) { size_ = size; }
  // Remove the first n bytes.
  void DropFront(std::size_t n);
  void Release();

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Every byte read, over all inputs, counts against one limit.
class Source {
 public:
  explicit Source(std::size_t limit = std::numeric_limits<std::size_t>::max()) : limit_(limit) {}

  // Open a file for reading, "-" meaning standard input; throws ReadError. The descriptor is
  // kept above 2, so a closed standard stream stays closed and reports its own error.
  static int Open(const std::string& name);
  // The name that messages give: "standard input" for "-".
  static std::string DisplayName(const std::string& name);

  // Append everything left on fd to the block. Throws ReadError, InputTooLong,
  // std::bad_alloc.
  void ReadAll(int fd, const std::string& name, Block& block);
  // One read(2) of what is available into the block's room (at least one byte of room);
  // returns the bytes read, 0 at the end. Throws as ReadAll.
  std::size_t ReadSome(int fd, const std::string& name, Block& block);
  // Count n bytes of input that arrived another way (the -e texts); throws InputTooLong.
  void Count(std::size_t n);

 private:
  std::size_t limit_;
  std::size_t total_ = 0;
};

// Splits text into lines: a line ends at LF, CR LF or a lone CR. Text may arrive in pieces
// (a CR at the end of one piece and an LF at the start of the next are one line break).
class LineSplitter {
 public:
  // Call `line` for every line that the piece completes; returns how many bytes of the piece
  // those lines and their breaks take. The caller hands the rest over again at the front of
  // the next piece.
  template <class F>
  std::size_t Feed(std::string_view piece, F&& line) {
    std::size_t start = 0;
    if (!afterCr_ && std::memchr(piece.data(), '\r', piece.size()) == nullptr) {
      // Only LF ends a line here: memchr finds each much faster than a look at every byte.
      for (const char *p = piece.data(), *end = p + piece.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
           ++p) {
        const std::size_t i = static_cast<std::size_t>(p - piece.data());
        line(piece.substr(start, i - start));
        start = i + 1;
      }
      return start;
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      if (c != '\n' && c != '\r') continue;
      const bool secondHalf = c == '\n' && (i > 0 ? piece[i - 1] == '\r' : afterCr_);
      if (!secondHalf) line(piece.substr(start, i - start));
      start = i + 1;
    }
    if (!piece.empty()) afterCr_ = start == piece.size() && piece.back() == '\r';
    return start;
  }
  // The end of the text: the unfinished rest, if any, is the last line.
  template <class F>
  void Finish(std::string_view rest, F&& line) {
    if (!rest.empty()) line(rest);
    afterCr_ = false;
  }

 private:
  bool afterCr_ = false;  // the last piece ended in a CR, whose LF may open the next one
};

}  // namespace zanvel::cli
