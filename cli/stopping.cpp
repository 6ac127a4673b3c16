// The time limit through setitimer(2), the stop signals through their handlers, and both
// through the command's stop source.
#include "cli/stopping.h"

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>

namespace zanvel::cli {

namespace {

constexpr suseconds_t kRepeatMicroseconds = 5000;

// How long after the first stop signal a Ctrl-C typed again ends the program: two that come
// closer (a paste holding two, a held key) are one request.
constexpr long kInsistNanoseconds = 500'000'000;

// Written by a handler on whichever thread takes the signal (the read-ahead's readers may):
// atomics, stored before the request so that Armed never withdraws a signal's request unseen.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a handler stores it");
timespec firstStopTime = {};  // written before stopSignal, read only after it

StopSource commandStop;

void SetTimer(const itimerval& value) {
  setitimer(ITIMER_REAL, &value, nullptr);
}

void OnAlarm(int) {
  commandStop.Request();
}

// A Ctrl-C typed at the program's terminal: the terminal driver sends it (SI_KERNEL); kill(2),
// timeout, a shell's kill of a process group and service managers send theirs as a process.
bool TypedAtTerminal(int number, const siginfo_t* info) {
  return number == SIGINT && info != nullptr && info->si_code == SI_KERNEL;
}

long NanosecondsSince(const timespec& then) {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - then.tv_sec) * 1'000'000'000L + (now.tv_nsec - then.tv_nsec);
}

void OnStopSignal(int number, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (stopSignal != 0) {
    // Another one while what is finished is being written: the same request again (timeout
    // and a kill of the process group send two), unless the user types Ctrl-C again after a
    // pause. Then it is the default action, as soon as this handler returns.
    if (TypedAtTerminal(number, info) && NanosecondsSince(firstStopTime) >= kInsistNanoseconds) {
      ::signal(number, SIG_DFL);
      ::raise(number);
    }
    errno = savedErrno;
    return;
  }
  clock_gettime(CLOCK_MONOTONIC, &firstStopTime);
  stopSignal = number;
  commandStop.Request();
  // Interrupts, every few milliseconds, a read that began just after this handler and that the
  // signal itself was too early to interrupt (the request needs no repeating: nothing resets
  // it now).
  SetTimer(itimerval{{0, kRepeatMicroseconds}, {0, kRepeatMicroseconds}});
  errno = savedErrno;
}

// No SA_RESTART: after a stop signal the alarm repeats, and a read that began just after the
// signal's handler (too late to be interrupted by it) is interrupted by the next alarm. Every
// other call that the alarm may interrupt is repeated on EINTR.
void CatchAlarm() {
  struct sigaction action = {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
}

}  // namespace

void CatchStopSignals(std::span<const int> signals) {
  CatchAlarm();
  struct sigaction action = {};
  action.sa_sigaction = OnStopSignal;
  action.sa_flags = SA_SIGINFO;
  // No SA_RESTART: a read that waits for input returns, and the program notices the signal.
  // The other stop signals wait while the handler runs, so that two never race in it.
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals)
    sigaddset(&action.sa_mask, signal);
  for (const int signal : signals) {
    // One that was ignored when the program started stays ignored (nohup, a shell's
    // background job).
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

StopSource& CommandStop() {
  return commandStop;
}

int StopSignal() {
  return stopSignal;
}

void CheckInterrupted() {
  if (const int signal = stopSignal) throw Interrupted{signal};
}

void EndBySignal(int signal) {
  SetTimer(itimerval{});
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

TimeLimit::TimeLimit(double seconds) : seconds_(seconds) {
  if (seconds_ > 0) CatchAlarm();
}

TimeLimit::Armed::Armed(const TimeLimit& limit) : armed_(limit.seconds_ > 0) {
  // The earlier limit's request withdrawn, unless a signal came: its number is stored before
  // its request, so one that comes from here on requests again.
  commandStop.Reset();
  if (stopSignal != 0) commandStop.Request();
  if (!armed_) return;
  // At least a microsecond (a zero timer is no timer), at most about 30 years.
  const double seconds = std::clamp(limit.seconds_, 1e-6, 1e9);
  itimerval value = {};
  value.it_value.tv_sec = static_cast<time_t>(seconds);
  value.it_value.tv_usec =
      static_cast<suseconds_t>(std::lround((seconds - std::floor(seconds)) * 1e6));
  if (value.it_value.tv_usec >= 1000000) {
    ++value.it_value.tv_sec;
    value.it_value.tv_usec -= 1000000;
  }
  if (value.it_value.tv_sec == 0 && value.it_value.tv_usec == 0) value.it_value.tv_usec = 1;
  SetTimer(value);
}

TimeLimit::Armed::~Armed() {
  // After a stop signal its alarm goes on waking reads.
  if (armed_ && stopSignal == 0) SetTimer(itimerval{});
}

}  // namespace zanvel::cli
