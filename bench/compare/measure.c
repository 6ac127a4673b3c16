// Runs several commands side by side, interleaved, and prints each one's wall time and peak
// resident memory against the first command's, as the median and spread of paired ratios,
// and the processor time (user and system) the command used, which a loaded machine moves
// less than the wall time.
//   measure REPS INPUT NAME CMD... [--- NAME CMD...]...
// INPUT is a file for standard input ("-" for /dev/null); output goes to /dev/null. Every
// repetition runs each command once, starting with a different command each time, so that a
// change in the machine's load falls on all of them alike.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8, kMaxReps = 1001 };

struct Command {
  const char* name;
  char** argv;
  double seconds[kMaxReps];
  double processor[kMaxReps];
  long peakKiB[kMaxReps];
};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int RunOnce(struct Command* c, const char* input, int rep) {
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = open(strcmp(input, "-") == 0 ? "/dev/null" : input, O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    execvp(c->argv[0], c->argv);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  c->seconds[rep] = Now() - start;
  c->peakKiB[rep] = usage.ru_maxrss;
  c->processor[rep] = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 2) {
    fprintf(stderr, "measure: %s failed (status %d)\n", c->name, status);
    return -1;
  }
  return 0;
}

static int Ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

// Median and the quartiles of n values (sorted in place).
static void Quartiles(double* v, int n, double* q1, double* median, double* q3) {
  qsort(v, (size_t)n, sizeof *v, Ascending);
  *q1 = v[n / 4];
  *median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  *q3 = v[(3 * n) / 4];
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: measure REPS INPUT NAME CMD... [--- NAME CMD...]...\n");
    return 2;
  }
  const int reps = atoi(argv[1]);
  const char* input = argv[2];
  if (reps < 1 || reps > kMaxReps) return 2;
  static struct Command commands[kMaxCommands];
  int n = 0;
  for (int i = 3; i < argc && n < kMaxCommands;) {
    commands[n].name = argv[i];
    commands[n].argv = &argv[i + 1];
    int j = i + 1;
    while (j < argc && strcmp(argv[j], "---") != 0)
      ++j;
    argv[j < argc ? j : argc] = NULL;
    ++n;
    i = j + 1;
  }
  for (int rep = 0; rep < reps; ++rep) {
    for (int k = 0; k < n; ++k) {
      if (RunOnce(&commands[(rep + k) % n], input, rep) != 0) return 1;
    }
  }
  printf("%-12s %12s %22s %12s %24s %10s %26s\n", "program", "median (ms)", "ratio, median [IQR]",
         "min-max", "difference ms [IQR]", "peak MiB", "processor ms, difference [IQR]");
  for (int k = 0; k < n; ++k) {
    double ratios[kMaxReps], times[kMaxReps], peaks[kMaxReps], differences[kMaxReps],
        used[kMaxReps], usedDifferences[kMaxReps];
    for (int rep = 0; rep < reps; ++rep) {
      ratios[rep] = commands[k].seconds[rep] / commands[0].seconds[rep];
      differences[rep] = (commands[k].seconds[rep] - commands[0].seconds[rep]) * 1e3;
      times[rep] = commands[k].seconds[rep];
      peaks[rep] = (double)commands[k].peakKiB[rep];
      used[rep] = commands[k].processor[rep] * 1e3;
      usedDifferences[rep] = (commands[k].processor[rep] - commands[0].processor[rep]) * 1e3;
    }
    double q1, median, q3, t1, tm, t3, p1, pm, p3, d1, dm, d3;
    Quartiles(differences, reps, &d1, &dm, &d3);
    Quartiles(ratios, reps, &q1, &median, &q3);
    Quartiles(times, reps, &t1, &tm, &t3);
    Quartiles(peaks, reps, &p1, &pm, &p3);
    double u1, um, u3, e1, em, e3;
    Quartiles(used, reps, &u1, &um, &u3);
    Quartiles(usedDifferences, reps, &e1, &em, &e3);
    char spread[64];
    snprintf(spread, sizeof spread, "%.2f-%.2f", ratios[0], ratios[reps - 1]);
    printf(
        "%-12s %12.3f %8.3f [%5.3f-%5.3f] %12s %8.3f [%6.3f %6.3f] %10.1f %8.3f, %6.3f [%6.3f "
        "%6.3f]\n",
        commands[k].name, tm * 1e3, median, q1, q3, spread, dm, d1, d3, pm / 1024, um, em, e1, e3);
  }
  return 0;
}
