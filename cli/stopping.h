// What stops a running calculation from outside: the time limit (--time-limit) and the signals
// SIGINT, SIGTERM and SIGHUP. Both request the command's own stop source (engine/stop.h), which
// its runs are given.
#pragma once

#include <csignal>
#include <span>

#include "engine/stop.h"

namespace zanvel::cli {

// The source every calculation of the command is given, which its stops request (also the
// interactive mode's Ctrl-C). Only TimeLimit::Armed resets it, for a calculation that begins,
// and never after a stop signal: that request stays.
StopSource& CommandStop();

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// From now on these signals ask the running calculation to stop, and the first of them is
// remembered (StopSignal); reading is interrupted too. More of them change nothing, so that
// what is finished is still written (timeout and a kill of a process group send two); only a
// Ctrl-C typed at the terminal a while after the first ends the process at once, by SIGINT.
// A signal that is ignored stays ignored.
void CatchStopSignals(std::span<const int> signals = kStopSignals);

// The signal that asked the program to stop, or 0.
int StopSignal();

// Thrown where the program notices a stop signal: it writes what is finished and ends with
// status 128 + signal.
struct Interrupted {
  int signal;
};

// Throws Interrupted when a stop signal has come.
void CheckInterrupted();

// Ends the program by `signal` itself, its default action restored, once what is finished is
// written: the parent sees a process that the signal ended (a shell loop that runs the program
// stops at Ctrl-C as it would for any other command), its shell status 128 + signal. Returns
// only where the signal cannot end it.
void EndBySignal(int signal);

// While armed, SIGALRM requests a stop at the deadline.
class TimeLimit {
 public:
  explicit TimeLimit(double seconds);  // 0: no limit
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  // Arms the timer for one calculation and disarms it when it goes out of scope. A request
  // left by an earlier calculation's limit is withdrawn first (with no limit too); one of a
  // stop signal stays.
  class Armed {
   public:
    explicit Armed(const TimeLimit& limit);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    bool armed_;
  };

 private:
  double seconds_;
};

}  // namespace zanvel::cli
