// Standard output with every write checked: a failure (a full disk, a closed descriptor, a
// reader that is gone) is reported, never taken for success.
#pragma once

#include <string>
#include <string_view>

namespace zanvel::cli {

// A write or the final close failed; `error` is the errno value.
struct WriteError {
  int error;
};

// Buffered output to a file descriptor, flushed with write(2) in full and checked.
class Output {
 public:
  explicit Output(int fd);

  // What the descriptor is, as it was when the output was made: a pipe, a socket or a
  // terminal, whose reader may be waiting for each result; a terminal.
  bool Live() const { return live_; }
  bool ToTerminal() const { return terminal_; }

  void Write(std::string_view text);
  void Put(char c);
  // Write what is buffered; throws WriteError.
  void Flush();
  // What was written so far forms whole results; DropPartial keeps only that much.
  void Commit() { committed_ = buffer_.size(); }
  void DropPartial() { buffer_.resize(committed_); }
  // Flush, then close the descriptor, checking both; throws WriteError.
  void Close();

 private:
  int fd_;
  bool live_;
  bool terminal_;
  std::string buffer_;
  std::size_t committed_ = 0;
};

// Write a whole text to standard error, ignoring failure (there is nowhere left to report it);
// no allocation, so it works after running out of memory.
void ReportError(std::string_view text);

}  // namespace zanvel::cli
