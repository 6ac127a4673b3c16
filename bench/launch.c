// Runs one program and reports what it used, for bench/measuring.py: its wall time, processor
// time (user + system), peak resident memory and exit status, as one line on descriptor 3.
//   launch PROGRAM ARG...
// A program's peak resident memory counts the memory of the process it was started from, so
// it is started from this small one, not from the harness's interpreter.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 2 || fcntl(3, F_SETFD, FD_CLOEXEC) != 0) return 125;
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execvp(argv[1], &argv[1]);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  const double seconds = Now() - start;
  const double processor = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  dprintf(3, "%.9f %.6f %ld %d\n", seconds, processor, usage.ru_maxrss, code);
  return 0;
}
