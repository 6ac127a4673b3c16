// Drives one calculator window from outside, the same way for Zanvel's window and its peers,
// and prints what it took as one line of "name value" pairs (milliseconds, KiB):
//
//   peer_window KEYS SECONDS -- PROGRAM ARG...
//
// Starts PROGRAM and times, from the start:
//   mapped   until a window of its process (_NET_WM_PID) is viewable;
//   ready    until the process has then been idle (below);
// then, with the clipboard already holding the text (another program holds it: xclip):
//   paste    Ctrl+V pressed through the X server's XTEST extension, until idle again (not
//            idle after SECONDS: paste_over SECONDS * 1000 instead, and nothing more);
//   grown    its resident memory after the paste less that before it;
// then KEYS times the key "1" (at the end of the pasted text, where the caret is):
//   key      the median key, until idle again, and key_max the slowest.
// "Until idle": the process's threads together have run for no more than 0.2 ms in each of
// the next 100 ms (from /proc/PID/task/*/schedstat, in nanoseconds), a caret's blink being
// less; the time is that of the last millisecond in which they ran more. The busy processor
// time of each step is printed beside (paste_cpu, key_cpu).
#define _GNU_SOURCE
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

static void Sleep(double ms) {
  struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
  nanosleep(&t, NULL);
}

// The nanoseconds every thread of the process has run.
static long long RunTime(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* tasks = opendir(path);
  if (tasks == NULL) return -1;
  long long total = 0;
  for (struct dirent* task; (task = readdir(tasks)) != NULL;) {
    if (task->d_name[0] == '.') continue;
    char stat[320];
    snprintf(stat, sizeof stat, "/proc/%d/task/%s/schedstat", (int)pid, task->d_name);
    FILE* f = fopen(stat, "r");
    if (f == NULL) continue;
    long long ns = 0;
    if (fscanf(f, "%lld", &ns) == 1) total += ns;
    fclose(f);
  }
  closedir(tasks);
  return total;
}

static long ResidentKib(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  long kib = -1;
  while (f != NULL && fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, "VmRSS:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  }
  if (f != NULL) fclose(f);
  return kib;
}

// Waits until the process is idle (see the top); returns the time of its last busy
// millisecond, and adds the processor time it used to *busyNs.
static double UntilIdle(pid_t pid, double since, double timeoutMs, long long* busyNs) {
  const long long start = RunTime(pid);
  long long last = start;
  double lastBusy = since;
  for (;;) {
    Sleep(1);
    const double now = Now();
    const long long run = RunTime(pid);
    if (run < 0) return -1;
    if (run - last > 200000) lastBusy = now;
    last = run;
    if (now - lastBusy >= 100) break;
    if (now - since > timeoutMs) return -1;
  }
  *busyNs = last - start;
  return lastBusy;
}

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  const xcb_atom_t atom = r ? r->atom : XCB_NONE;
  free(r);
  return atom;
}

// Whether a window that the window manager lists for the process is viewable.
static int Mapped(xcb_connection_t* c, xcb_window_t root, pid_t pid) {
  const xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST"), wmPid = Atom(c, "_NET_WM_PID");
  xcb_get_property_reply_t* clients =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1024), NULL);
  int found = 0;
  if (clients != NULL) {
    const xcb_window_t* w = xcb_get_property_value(clients);
    const int n = xcb_get_property_value_length(clients) / 4;
    for (int i = 0; i < n && !found; ++i) {
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), NULL);
      if (p != NULL && xcb_get_property_value_length(p) == 4 &&
          *(uint32_t*)xcb_get_property_value(p) == (uint32_t)pid) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w[i]), NULL);
        found = a != NULL && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
      }
      free(p);
    }
  }
  free(clients);
  return found;
}

static xcb_keycode_t Keycode(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, (uint8_t)count), NULL);
  xcb_keycode_t code = 0;
  if (map != NULL) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int i = 0; i < count * map->keysyms_per_keycode && code == 0; ++i) {
      if (syms[i] == sym) code = (xcb_keycode_t)(setup->min_keycode + i / map->keysyms_per_keycode);
    }
  }
  free(map);
  return code;
}

static void Key(xcb_connection_t* c, xcb_keycode_t code, uint8_t type) {
  xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fprintf(stderr, "usage: peer_window KEYS SECONDS -- PROGRAM ARG...\n");
    return 2;
  }
  const int keys = atoi(argv[1]);
  const double limit = atof(argv[2]) * 1e3;
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "peer_window: no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_keycode_t control = Keycode(c, 0xffe3), v = Keycode(c, 0x76), one = Keycode(c, 0x31);

  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], &argv[4]);
    _exit(127);
  }
  int status = 1;
  double mapped = -1;
  while (Now() - start < 30000) {
    if (Mapped(c, root, pid)) {
      mapped = Now() - start;
      break;
    }
    Sleep(1);
  }
  long long busy = 0;
  const double ready = mapped < 0 ? -1 : UntilIdle(pid, start + mapped, 30000, &busy) - start;
  if (ready >= 0) {
    const long before = ResidentKib(pid);
    const double pressed = Now();
    Key(c, control, XCB_KEY_PRESS);
    Key(c, v, XCB_KEY_PRESS);
    Key(c, v, XCB_KEY_RELEASE);
    Key(c, control, XCB_KEY_RELEASE);
    xcb_flush(c);
    long long pasteNs = 0;
    const double pasted = UntilIdle(pid, pressed, limit, &pasteNs);
    const long after = ResidentKib(pid);
    double* times = calloc((size_t)(keys > 0 ? keys : 1), sizeof *times);
    long long keyNs = 0;
    int typed = 0;
    for (; pasted >= 0 && typed < keys; ++typed) {
      const double down = Now();
      Key(c, one, XCB_KEY_PRESS);
      Key(c, one, XCB_KEY_RELEASE);
      xcb_flush(c);
      long long ns = 0;
      const double done = UntilIdle(pid, down, 60000, &ns);
      if (done < 0) break;
      times[typed] = done - down;
      keyNs += ns;
    }
    if (pasted < 0) {
      printf("mapped %.1f ready %.1f paste_over %.0f\n", mapped, ready, limit);
      status = 0;
    } else if (typed == keys) {
      printf("mapped %.1f ready %.1f paste %.1f paste_cpu %.1f grown %ld", mapped, ready,
             pasted - pressed, (double)pasteNs * 1e-6, after - before);
      if (keys > 0) {
        qsort(times, (size_t)keys, sizeof *times, Compare);
        printf(" key %.2f key_max %.2f key_cpu %.2f", times[keys / 2], times[keys - 1],
               (double)keyNs * 1e-6 / keys);
      }
      printf("\n");
      status = 0;
    } else {
      fprintf(stderr, "peer_window: %s did not become idle after a key\n", argv[4]);
    }
    free(times);
  } else {
    fprintf(stderr, "peer_window: %s showed no window\n", argv[4]);
  }
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
  xcb_disconnect(c);
  return status;
}
