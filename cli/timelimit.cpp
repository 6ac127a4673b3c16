// The time limit through setitimer(2) and the engine's cooperative stop.
#include "cli/timelimit.h"

#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>

#include "engine/stop.h"

namespace zanvel::cli {

namespace {

constexpr suseconds_t kRepeatMicroseconds = 5000;

void OnAlarm(int) {
  RequestStop();
}

void SetTimer(const itimerval& value) {
  setitimer(ITIMER_REAL, &value, nullptr);
}

}  // namespace

TimeLimit::TimeLimit(double seconds) : seconds_(seconds) {
  if (seconds_ <= 0) return;
  struct sigaction action = {};
  action.sa_handler = OnAlarm;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
}

TimeLimit::Armed::Armed(const TimeLimit& limit) : armed_(limit.seconds_ > 0) {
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
  value.it_interval.tv_usec = kRepeatMicroseconds;
  SetTimer(value);
}

TimeLimit::Armed::~Armed() {
  if (armed_) SetTimer(itimerval{});
}

}  // namespace zanvel::cli
