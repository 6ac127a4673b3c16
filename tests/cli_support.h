// Running zanvel-calc through the shell, as a script would, for the command's test suites.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zanvel::test {

// What a run of zanvel-calc gave.
struct Result {
  std::string out;
  std::string err;
  int status;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files TestFile named for the running test, removed as it ends: repeated runs of the
// suites (tens of megabytes a run for the large inputs) would otherwise fill the folder.
inline std::vector<std::string> testFiles;

class TestFileRemover : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& path : testFiles)
      std::remove(path.c_str());
    testFiles.clear();
  }
};

inline const bool testFilesRemoved = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestFileRemover);
  return true;
}();

inline std::string TestFile(const std::string& suffix) {
  // CTest runs the tests in parallel: each gets files of its own.
  std::string path = ::testing::TempDir() + "/zanvel_cli_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
  testFiles.push_back(path);
  return path;
}

// Run zanvel-calc with shell-quoted arguments and the given standard input. `redirect` is
// added to the command's redirections; `prefix` comes before the command in the shell. The
// input is standard input unless `redirect` begins with "<" or `prefix` ends in a pipe;
// standard error is `err` unless `redirect` sends it elsewhere. The locale is C.UTF-8 unless
// `prefix` sets another for the command.
inline Result Calc(const std::string& args, const std::string& input = "",
                   const std::string& redirect = "", const std::string& prefix = "") {
  const std::string in = TestFile(".in");
  const std::string err = TestFile(".err");
  std::ofstream(in, std::ios::binary) << input;
  const bool ownInput = redirect.starts_with("<") || prefix.ends_with("|");
  const bool ownErrors = redirect.find("2>") != std::string::npos;
  const std::string command = "export LC_ALL=C.UTF-8; " + prefix + " exec " + ZANVEL_CALC + " " +
                              args + (ownInput ? "" : " <" + in) + " " + redirect +
                              (ownErrors ? "" : " 2>" + err);
  FILE* pipe = popen(command.c_str(), "r");
  if (ownErrors) std::ofstream{err};
  Result r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
    r.out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = Slurp(err);
  return r;
}

}  // namespace zanvel::test
