// zanvel-calc stopped by real signals while it runs, its output on a real pipe or
// pseudo-terminal: what was finished is written, the status tells which signal it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli_support.h"

namespace {

using namespace std::chrono_literals;
using zanvel::test::Slurp;
using zanvel::test::TestFile;

// 2147483647 複写 組合せ runs for many seconds; the lines before it take microseconds.
constexpr const char* kLong = "2147483647 複写 組合せ";

// zanvel-calc with its standard output on a pipe or a pseudo-terminal that the test reads,
// standard input from a file or from a pipe that the test holds open, standard error a file.
class Running {
 public:
  struct Setup {
    std::vector<std::string> args = {};
    std::string input = {};         // the contents of standard input, when it is a file
    bool inputPipe = false;         // standard input is a pipe the test writes (Feed)
    bool terminal = false;          // standard output is a pseudo-terminal
    std::vector<int> ignored = {};  // signals ignored when the program starts
    // Standard output is a regular file (read by Wait) instead of a pipe.
    bool outputFile = false;
    bool ownGroup = false;  // the program leads a process group of its own
    // In a session of its own whose controlling terminal is a pseudo-terminal that the test
    // types on (Type); the program leads its process group.
    bool controllingTerminal = false;
    // The command that runs the program, with its arguments ("timeout", "1"); the program's
    // path and arguments follow. Empty: the program itself.
    std::vector<std::string> wrapper = {};
    // The program's own name, instead of zanvel-calc (a stock program to compare with).
    std::string program = ZANVEL_CALC;
  };

  explicit Running(const Setup& setup) : serial_(++serials_), err_(File(".err")) {
    int input = -1;
    int feed[2] = {-1, -1};
    if (setup.inputPipe) {
      EXPECT_EQ(pipe(feed), 0);
      input = feed[0];
      feed_ = feed[1];
    } else {
      const std::string in = File(".in");
      std::ofstream(in, std::ios::binary) << setup.input;
      input = open(in.c_str(), O_RDONLY);
    }
    int output = -1;
    if (setup.outputFile) {
      outputFile_ = File(".out");
      output = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (setup.terminal) {
      out_ = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(out_, 0);
      grantpt(out_);
      unlockpt(out_);
      output = open(ptsname(out_), O_RDWR | O_NOCTTY);
    } else {
      int fds[2];
      EXPECT_EQ(pipe(fds), 0);
      out_ = fds[0];
      output = fds[1];
    }
    std::string typed;  // the name of the controlling terminal's other side
    if (setup.controllingTerminal) {
      typing_ = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(typing_, 0);
      grantpt(typing_);
      unlockpt(typing_);
      typed = ptsname(typing_);
    }
    const int errors = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> command = setup.wrapper;
    command.push_back(setup.program);
    command.insert(command.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (const std::string& a : command)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (setup.controllingTerminal) {
        // A session leader's first terminal becomes its controlling terminal, with the
        // leader's process group in the foreground.
        setsid();
        const int terminal = open(typed.c_str(), O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
        close(terminal);
        close(typing_);
      }
      if (setup.ownGroup) setpgid(0, 0);
      dup2(input, STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      dup2(errors, STDERR_FILENO);
      if (feed_ >= 0) close(feed_);
      if (out_ >= 0) close(out_);
      for (const int signal : setup.ignored)
        ::signal(signal, SIG_IGN);
      setenv("LC_ALL", "C.UTF-8", 1);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(input);
    close(output);
    close(errors);
  }

  ~Running() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (feed_ >= 0) close(feed_);
    if (out_ >= 0) close(out_);
    if (typing_ >= 0) close(typing_);
  }

  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  void Feed(std::string_view text) {
    EXPECT_EQ(write(feed_, text.data(), text.size()), text.size());
  }

  // Reads standard output until it holds `text`; false when it does not arrive in time.
  bool ReadUntil(std::string_view text, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Shown().find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // Whether the program has spent `cpu` of processor time so far.
  bool HasComputed(std::chrono::milliseconds cpu) const { return ProcessorTime() >= cpu; }

  // Waits until the program has spent `cpu` of processor time: then it is well inside a
  // calculation that takes longer, whatever the machine's load.
  bool Computing(std::chrono::milliseconds cpu, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ProcessorTime() >= cpu) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Reads standard output as it comes (a long trace would fill the pipe) until the program has
  // spent `cpu` of processor time.
  bool ReadWhileComputing(std::chrono::milliseconds cpu, std::chrono::milliseconds timeout = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ProcessorTime() >= cpu) return true;
      ReadSome(5);
    }
    return false;
  }

  // Waits until the program sleeps (waits for input, or for room to write), its start over.
  bool Sleeping(std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
      std::string pid, name, state;
      if (stat >> pid >> name >> state && state == "S") return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Waits until the program waits for room in its output pipe, which the test does not read.
  bool PipeFull(std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int unread = 0;
    while (ioctl(out_, FIONREAD, &unread) == 0 && unread < 65536) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return Sleeping(timeout);
  }

  void Signal(int signal) { kill(pid_, signal); }

  pid_t Pid() const { return pid_; }

  // Types on the controlling terminal, as a user would (Ctrl-C is "\x03").
  void Type(std::string_view keys) {
    EXPECT_EQ(write(typing_, keys.data(), keys.size()), keys.size());
  }

  // Whether the program is still running after `wait`.
  bool StillRunning(std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return waitpid(pid_, &status_, WNOHANG) == 0;
  }

  // Whether the program ends within `timeout`, its output left unread (a terminal hands what
  // was typed to the program a little later, and reading would let a blocked program go on).
  bool Ends(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) return waited_ = true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Reads standard output to its end and returns the wait status.
  int Wait() {
    while (out_ >= 0 && ReadSome(20000)) {
    }
    if (!waited_) waitpid(pid_, &status_, 0);
    waited_ = true;
    if (!outputFile_.empty()) raw_ = Slurp(outputFile_);
    return status_;
  }

  // Standard output so far; a terminal's CR LF read as LF.
  std::string Shown() const {
    std::string text;
    for (std::size_t i = 0; i < raw_.size(); ++i)
      if (!(raw_[i] == '\r' && i + 1 < raw_.size() && raw_[i + 1] == '\n')) text += raw_[i];
    return text;
  }
  std::string Err() const { return Slurp(err_); }

 private:
  // A file of this run's own: runs may go on side by side.
  std::string File(const std::string& suffix) const {
    return TestFile("_" + std::to_string(serial_) + suffix);
  }

  // The processor time the program has used so far.
  std::chrono::milliseconds ProcessorTime() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string field;
    // utime and stime are fields 14 and 15; the name (field 2) holds no space here.
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
      if (i >= 14) ticks += std::stol(field);
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
  }

  // One read of what has arrived; false at the end (or after `timeout` milliseconds).
  bool ReadSome(int timeout) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeout) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;  // a pseudo-terminal reports its end as EIO
    raw_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  static inline int serials_ = 0;
  int serial_;
  std::string err_;
  std::string outputFile_;
  pid_t pid_ = -1;
  int out_ = -1;
  int typing_ = -1;
  int feed_ = -1;
  int status_ = 0;
  bool waited_ = false;
  std::string raw_;
};

// Ended by the signal itself, as a program with its default action is: what a shell loop
// tells from a normal exit, whose status 128 + the signal alone would let it go on.
bool KilledBy(int status, int signal) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// The status as a shell gives it ($?): 128 + the signal for a process that a signal ended.
int ShellStatus(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

const struct {
  int signal;
  const char* name;
} kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// The answers of the finished lines are on the pipe before the stop, and stay the whole
// output after it; the status is 128 + the signal's number.
TEST(ZanvelCalcSignals, EachLineKeepsTheFinishedLines) {
  const std::string lines = std::string("1 2 たす\n3 4 たす\n") + kLong + "\n5\n";
  for (const auto& s : kStopSignals) {
    for (const bool terminal : {false, true}) {
      Running calc({.args = {"--each-line", "--stack"}, .input = lines, .terminal = terminal});
      ASSERT_TRUE(calc.Computing(100ms)) << s.name;
      ASSERT_TRUE(calc.ReadUntil("3\n3\n\n7\n7\n\n", 2s)) << s.name << " " << calc.Shown();
      calc.Signal(s.signal);
      EXPECT_TRUE(KilledBy(calc.Wait(), s.signal)) << s.name;
      EXPECT_EQ(calc.Shown(), "3\n3\n\n7\n7\n\n") << s.name << " terminal " << terminal;
      EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n") << s.name;
    }
  }
}

// A stop while the warnings about a long text are still being found ends the run there: the
// text's last warning (the "+" at its end) is never reached, and nothing is calculated.
TEST(ZanvelCalcSignals, StopWhileFindingWarnings) {
  std::string text;
  for (int i = 0; i < 800000; ++i)  // 15 MB: warned about, as an input of up to 16 MiB is
    text += "3 と 4 を たす ";
  text += "+";
  for (const auto& s : kStopSignals) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--json"},
          std::vector<std::string>{"--strict"}, std::vector<std::string>{"--strict", "--json"}}) {
      const std::string option =
          args.empty() ? "plain" : args[0] + (args.size() > 1 ? args[1] : "");
      Running calc({.args = args, .input = text});
      ASSERT_TRUE(calc.Computing(200ms)) << s.name;
      calc.Signal(s.signal);
      ASSERT_TRUE(calc.Ends()) << s.name << " " << option;
      EXPECT_TRUE(KilledBy(calc.Wait(), s.signal)) << s.name << " " << option;
      EXPECT_EQ(calc.Shown(), "") << s.name << " " << option;
      EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n") << s.name << " " << option;
    }
  }
}

// How a stop comes: `timeout`, which sends SIGTERM to the program and then to its process
// group, or signals sent once the program is well inside the long line.
struct Stop {
  const char* name;
  std::vector<std::string> wrapper;    // the command the program runs under
  std::function<void(Running&)> send;  // empty: the wrapper sends them
  int status;                          // the status the caller's shell sees
};

void SendBackToBack(Running& calc, std::initializer_list<int> signals) {
  for (const int signal : signals)
    calc.Signal(signal);
}

// Many runs side by side, stopped in every way, their output to a file, a pipe, or a file of
// JSON: each time the finished answers are there, then the stopped line's object, and
// "interrupted" on standard error. scripts/signals-under-load.sh repeats it on a busy machine.
TEST(ZanvelCalcSignals, EveryStopKeepsTheFinishedAnswers) {
  constexpr int kRuns = 6;
  const std::string lines = std::string("1 2 たす\n3 4 たす\n") + kLong + "\n5\n";
  const Stop stops[] = {
      {"timeout", {"timeout", "3"}, nullptr, 124},
      {"timeout --preserve-status", {"timeout", "--preserve-status", "3"}, nullptr, 143},
      {"kill -TERM -PGID",
       {},
       [](Running& calc) {
         const std::string kill = "kill -TERM -" + std::to_string(calc.Pid());
         EXPECT_EQ(std::system(kill.c_str()), 0);
       },
       143},
      {"SIGTERM SIGTERM",
       {},
       [](Running& calc) {
         SendBackToBack(calc, {SIGTERM, SIGTERM});
       },
       143},
      {"SIGINT SIGINT",
       {},
       [](Running& calc) {
         SendBackToBack(calc, {SIGINT, SIGINT});
       },
       130},
      {"SIGHUP SIGTERM SIGINT",
       {},
       [](Running& calc) {
         SendBackToBack(calc, {SIGHUP, SIGTERM, SIGINT});
       },
       129},
  };
  const struct {
    const char* name;
    bool file;
    bool json;
  } outputs[] = {{"file", true, false}, {"pipe", false, false}, {"JSON file", true, true}};
  // Every way and every output at once, each run signalled as soon as it is well inside the
  // long line, so that one slow to start holds back no other.
  struct Run {
    const Stop& stop;
    std::string what;
    const std::string& stopped;
    std::unique_ptr<Running> calc;
    bool sent = false;
  };
  std::vector<std::string> stoppedOutputs;
  for (const auto& output : outputs) {
    stoppedOutputs.push_back(
        output.json ? zanvel::test::Calc("--each-line --json", "1 2 たす\n3 4 たす\n").out +
                          R"({"answer":"","bits":[],"fault":null,"line":3,"messages":[],)"
                          R"("stack":[],"stopped":"interrupted","warnings":[]})"
                          "\n"
                    : "3\n7\n");
  }
  std::vector<Run> runs;
  runs.reserve(std::size(outputs) * std::size(stops) * kRuns);
  for (std::size_t o = 0; o < std::size(outputs); ++o) {
    const auto& output = outputs[o];
    const std::vector<std::string> args = output.json
                                              ? std::vector<std::string>{"--each-line", "--json"}
                                              : std::vector<std::string>{"--each-line"};
    for (const Stop& stop : stops) {
      for (int i = 0; i < kRuns; ++i) {
        runs.push_back({stop,
                        std::string(stop.name) + ", " + output.name + ", run " + std::to_string(i),
                        stoppedOutputs[o],
                        std::make_unique<Running>(Running::Setup{.args = args,
                                                                 .input = lines,
                                                                 .outputFile = output.file,
                                                                 .ownGroup = true,
                                                                 .wrapper = stop.wrapper}),
                        !stop.send});
      }
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
    waiting = false;
    for (Run& run : runs) {
      if (run.sent) continue;
      if (run.calc->HasComputed(100ms)) {
        run.stop.send(*run.calc);
        run.sent = true;
      } else {
        waiting = true;
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  for (Run& run : runs) {
    ASSERT_TRUE(run.sent) << run.what << ": never calculated";
    const int status = run.calc->Wait();
    EXPECT_EQ(ShellStatus(status), run.stop.status) << run.what << ": status " << status;
    // Signalled itself, it ends by the signal; under timeout, timeout gives its own status.
    if (run.stop.wrapper.empty()) {
      EXPECT_TRUE(WIFSIGNALED(status)) << run.what;
    }
    EXPECT_EQ(run.calc->Shown(), run.stopped) << run.what;
    EXPECT_EQ(run.calc->Err(), "zanvel-calc: interrupted\n") << run.what;
  }
}

TEST(ZanvelCalcSignals, JsonEndsWithACompleteStoppedObject) {
  Running calc(
      {.args = {"--json", "--each-line"}, .input = std::string("1 2 たす\n5 ") + kLong + "\n3\n"});
  ASSERT_TRUE(calc.Computing(100ms));
  calc.Signal(SIGINT);
  EXPECT_TRUE(KilledBy(calc.Wait(), SIGINT));
  EXPECT_EQ(calc.Shown(), R"({"answer":"3","bits":["4000 C000000000000000"],"fault":null,"line":1,)"
                          R"("messages":[],"stack":["3"],"warnings":[]})"
                          "\n"
                          R"({"answer":"","bits":["4001 A000000000000000"],"fault":null,"line":2,)"
                          R"("messages":[],"stack":["5"],"stopped":"interrupted","warnings":[]})"
                          "\n");
  EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n");
}

// The trace so far is written, up to the step that was running; there is no answer.
TEST(ZanvelCalcSignals, TraceSoFarIsWritten) {
  const std::string steps =
      "number \"7\" = 7 | [7]\n"
      "dropped \" \" | [7]\n"
      "number \"2147483647\" = 2147483647 | [2147483647 7]\n"
      "dropped \" \" | [2147483647 7]\n"
      "keyword \"複写\" #75 duplicate the top | [2147483647 2147483647 7]\n"
      "dropped \" \" | [2147483647 2147483647 7]\n";
  for (const auto& s : kStopSignals) {
    Running calc({.args = {"--trace", "-e", std::string("7 ") + kLong}});
    ASSERT_TRUE(calc.Computing(100ms)) << s.name;
    calc.Signal(s.signal);
    EXPECT_TRUE(KilledBy(calc.Wait(), s.signal)) << s.name;
    EXPECT_EQ(calc.Shown(), steps) << s.name;
    EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n") << s.name;
  }
  // With --json the trace is the object's first member, and the object is closed.
  Running json({.args = {"--json", "--trace", "-e", std::string("7 ") + kLong}});
  ASSERT_TRUE(json.Computing(100ms));
  json.Signal(SIGTERM);
  EXPECT_TRUE(KilledBy(json.Wait(), SIGTERM));
  const std::string shown = json.Shown();
  EXPECT_TRUE(shown.starts_with(R"({"trace":[{"kind":"number")")) << shown;
  // 組合せ has taken its operands when it is stopped.
  EXPECT_TRUE(shown.ends_with(R"("text":" "}],"answer":"","bits":["4001 E000000000000000"],)"
                              R"("fault":null,"messages":[],"stack":["7"],"stopped":"interrupted",)"
                              R"("warnings":[]})"
                              "\n"))
      << shown;
}

// A text large enough to be read ahead, traced in runs by helper threads: what a signal finds
// is still the whole trace up to the step that was running, line for line.
TEST(ZanvelCalcSignals, TraceReadAheadSoFarIsWritten) {
  constexpr int kNumbers = 1'100'000;  // 2.2 MB of "1 ", then the long step
  std::string input;
  for (int i = 0; i < kNumbers; ++i)
    input += "1 ";
  input += kLong;
  // The stack shown: `tops` times 2147483647 over `ones` ones, eight values at most.
  const auto stack = [](int tops, int ones) {
    std::string shown;
    for (int i = 0; i < tops + ones && i < 8; ++i)
      shown += std::string(i > 0 ? " " : "") + (i < tops ? "2147483647" : "1");
    return " | [" + shown + (tops + ones > 8 ? " ...]\n" : "]\n");
  };
  std::string steps;
  steps.reserve(80u << 20);
  for (int i = 1; i <= kNumbers; ++i) {
    const std::string shown = stack(0, i);
    steps += "number \"1\" = 1" + shown + "dropped \" \"" + shown;
  }
  const std::string under = stack(1, kNumbers);
  const std::string twice = stack(2, kNumbers);
  steps += "number \"2147483647\" = 2147483647" + under + "dropped \" \"" + under +
           "keyword \"複写\" #75 duplicate the top" + twice + "dropped \" \"" + twice;
  // Well past the trace's own processor time, also under a sanitizer: 組合せ is running.
  // The trace takes some 0.2 s of processor time, and 6 s under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
  constexpr auto kPastTheTrace = 15000ms;
#else
  constexpr auto kPastTheTrace = 2000ms;
#endif
  Running calc({.args = {"--trace"}, .input = input});
  ASSERT_TRUE(calc.ReadWhileComputing(kPastTheTrace));
  calc.Signal(SIGINT);
  EXPECT_TRUE(KilledBy(calc.Wait(), SIGINT));
  EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n");
  const std::string shown = calc.Shown();
  EXPECT_EQ(shown.size(), steps.size());
  EXPECT_TRUE(shown == steps) << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0);
}

// On a terminal every step shows as it happens: the steps before the long one are there
// while it runs.
TEST(ZanvelCalcSignals, TraceReachesATerminalStepByStep) {
  Running calc({.args = {"--trace", "-e", std::string("7 ") + kLong}, .terminal = true});
  ASSERT_TRUE(calc.ReadUntil("keyword \"複写\" #75 duplicate the top"));
  EXPECT_TRUE(calc.StillRunning(50ms));
  calc.Signal(SIGINT);
  EXPECT_TRUE(KilledBy(calc.Wait(), SIGINT));
}

// A read that waits for input is interrupted: from a pipe that stays open, joined or line by
// line.
TEST(ZanvelCalcSignals, StopWhileWaitingForInput) {
  for (const char* mode : {"--stack", "--json", "--each-line"}) {
    Running calc({.args = {mode}, .inputPipe = true});
    calc.Feed("1\n2\n");
    if (std::string(mode) == "--each-line") {
      ASSERT_TRUE(calc.ReadUntil("1\n2\n")) << mode;
    }
    ASSERT_TRUE(calc.Sleeping()) << mode;
    calc.Signal(SIGINT);
    EXPECT_TRUE(KilledBy(calc.Wait(), SIGINT)) << mode;
    // Nothing was calculated of the joined input; the lines were.
    EXPECT_EQ(calc.Shown(), std::string(mode) == "--each-line" ? "1\n2\n" : "") << mode;
    EXPECT_EQ(calc.Err(), "zanvel-calc: interrupted\n") << mode;
  }
}

// Nobody reads the output pipe, so what is finished cannot be written. A Ctrl-C typed again
// soon after the first (a held key, a paste), and stop signals from processes (timeout, a
// kill of the process group, back to back or later), leave it waiting to write; a Ctrl-C
// typed after a pause ends it at once, by SIGINT.
TEST(ZanvelCalcSignals, OnlyACtrlCTypedAgainEndsAtOnce) {
  std::string lines;
  for (int i = 0; i < 100000; ++i)
    lines += "1\n";
  Running calc({.args = {"--each-line"}, .input = lines, .controllingTerminal = true});
  ASSERT_TRUE(calc.PipeFull());
  calc.Type("\x03");
  std::this_thread::sleep_for(20ms);
  calc.Type("\x03");
  for (const int signal : {SIGTERM, SIGTERM, SIGHUP, SIGINT})
    calc.Signal(signal);
  kill(-calc.Pid(), SIGTERM);
  EXPECT_TRUE(calc.StillRunning(600ms));
  calc.Type("\x03");
  EXPECT_TRUE(calc.Ends());
  const int status = calc.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

// Waits until a child of `parent` has spent `cpu` of processor time: the program a shell runs
// is then well inside its calculation.
bool ChildComputing(pid_t parent, std::chrono::milliseconds cpu) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  const std::string children =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream list(children);
    for (std::string child; list >> child;) {
      std::ifstream stat("/proc/" + child + "/stat");
      std::string field;
      long ticks = 0;  // utime and stime, fields 14 and 15
      for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i >= 14) ticks += std::stol(field);
      if (ticks * 1000 / sysconf(_SC_CLK_TCK) >= cpu.count()) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// A shell loop that runs the program stops at Ctrl-C typed on its terminal, as it stops for
// any program that Ctrl-C ends: the shell gets SIGINT too, and ends once the program it waits
// for has ended by SIGINT; a program that exits instead, with whatever status, is taken to
// have handled it, and the loop would go on. The shell leads the terminal's session.
TEST(ZanvelCalcSignals, CtrlCEndsAShellLoopThatRunsIt) {
  for (const char* args : {"-e '2147483647 複写 組合せ'", "--each-line --json"}) {
    const std::string script =
        std::string("while :; do echo run; \"$0\" ") + args + " < \"$1\"; done; echo after";
    const std::string input = TestFile("_loop.in");
    std::ofstream(input) << kLong << "\n";
    Running shell({.args = {"-c", script, ZANVEL_CALC, input},
                   .controllingTerminal = true,
                   .program = "bash"});
    ASSERT_TRUE(shell.ReadUntil("run\n")) << args;
    ASSERT_TRUE(ChildComputing(shell.Pid(), 100ms)) << args;
    shell.Type("\x03");
    ASSERT_TRUE(shell.Ends()) << args;
    const int status = shell.Wait();
    EXPECT_TRUE(KilledBy(status, SIGINT)) << args << ": status " << status;
    // One round of the loop, and nothing after it; what the program wrote of the stopped run
    // (with --json its object) follows the round's line.
    EXPECT_TRUE(shell.Shown().starts_with("run\n")) << args << ": " << shell.Shown();
    EXPECT_EQ(shell.Shown().find("run\n", 1), std::string::npos) << args << ": " << shell.Shown();
    EXPECT_EQ(shell.Shown().find("after"), std::string::npos) << args << ": " << shell.Shown();
  }
}

// Twin: the same stops on zanvel-calc and on a program with the default disposition of every
// signal (sleep while zanvel-calc calculates; yes, while it waits to write into a pipe that
// nobody reads). The caller sees the same status each time, and the same way of ending: by the
// signal, or by timeout's exit. The differences, by design: zanvel-calc ends by the signal
// once it has written what is finished, not at once; a second stop signal from a process finds
// it ending already and changes nothing, where the stock program ended at the first; when it
// cannot write, the first Ctrl-C leaves it waiting and a second one typed after a pause ends
// it, where the stock program ends at the first.
TEST(ZanvelCalcSignals, TwinOfTheDefaultDisposition) {
  std::string lines;
  for (int i = 0; i < 100000; ++i)
    lines += "1\n";
  const struct {
    const char* name;
    std::vector<std::string> wrapper;
    bool blocked;  // the output pipe stays full (yes, and the lines of 1) instead of sleep
    std::function<void(Running&)> drive;
  } scenarios[] = {
      {"timeout", {"timeout", "0.5"}, false, nullptr},
      {"timeout --preserve-status", {"timeout", "--preserve-status", "0.5"}, false, nullptr},
      {"kill -TERM -PGID", {}, false, [](Running& run) { kill(-run.Pid(), SIGTERM); }},
      {"SIGTERM SIGTERM",
       {},
       false,
       [](Running& run) {
         SendBackToBack(run, {SIGTERM, SIGTERM});
       }},
      {"SIGHUP", {}, false, [](Running& run) { run.Signal(SIGHUP); }},
      {"Ctrl-C", {}, false, [](Running& run) { run.Type("\x03"); }},
      {"Ctrl-C, a pause, Ctrl-C, blocked",
       {},
       true,
       [](Running& run) {
         run.Type("\x03");
         std::this_thread::sleep_for(600ms);
         run.Type("\x03");
         EXPECT_TRUE(run.Ends());
       }},
      {"SIGKILL, blocked", {}, true, [](Running& run) { run.Signal(SIGKILL); }},
  };
  for (const auto& scenario : scenarios) {
    int statuses[2] = {};
    for (const bool ours : {true, false}) {
      Running::Setup setup{.input = scenario.blocked ? lines : std::string(kLong) + "\n",
                           .controllingTerminal = true,
                           .wrapper = scenario.wrapper};
      if (ours) {
        setup.args = {"--each-line"};
      } else {
        setup.program = scenario.blocked ? "yes" : "sleep";
        if (!scenario.blocked) setup.args = {"60"};
      }
      Running run(setup);
      if (scenario.drive) {
        if (scenario.blocked) {
          ASSERT_TRUE(run.PipeFull()) << scenario.name;
        } else if (ours) {
          ASSERT_TRUE(run.Computing(50ms)) << scenario.name;
        } else {
          ASSERT_TRUE(run.Sleeping()) << scenario.name;
        }
        scenario.drive(run);
      }
      statuses[ours ? 0 : 1] = run.Wait();
    }
    const auto [ours, stock] = statuses;
    EXPECT_EQ(ShellStatus(ours), ShellStatus(stock)) << scenario.name;
    EXPECT_EQ(WIFSIGNALED(ours), WIFSIGNALED(stock)) << scenario.name;
  }
}

// A signal ignored when the program starts (nohup) stays ignored.
TEST(ZanvelCalcSignals, IgnoredSignalStaysIgnored) {
  Running calc({.args = {"-e", kLong}, .ignored = {SIGHUP}});
  ASSERT_TRUE(calc.Computing(50ms));
  calc.Signal(SIGHUP);
  EXPECT_TRUE(calc.StillRunning(100ms));
  calc.Signal(SIGTERM);
  EXPECT_TRUE(KilledBy(calc.Wait(), SIGTERM));
}

}  // namespace
