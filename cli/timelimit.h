// --time-limit: a timer signal that asks the running calculation to stop.
#pragma once

namespace zanvel::cli {

// While armed, SIGALRM requests a stop at the deadline and again every few milliseconds
// after it, until disarmed: the run clears a pending request when it starts, so one request
// racing with that start would be lost.
class TimeLimit {
 public:
  explicit TimeLimit(double seconds);  // 0: no limit
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  // Arms the timer for one calculation and disarms it when it goes out of scope.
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
