// The interactive zanvel-calc.
#include "cli/interactive.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <histedit.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "cli/explain.h"
#include "cli/stopping.h"
#include "engine/keywords.h"
#include "engine/messages.h"
#include "engine/romaji.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"
#include "platform/message.h"

namespace zanvel::cli {

namespace {

// libedit, loaded when a session starts rather than linked: zanvel-calc is started for one
// sentence far more often than for a session, and loading libedit with the libraries it
// brings (libtinfo, libbsd, libmd) and binding their symbols took some 0.4 ms of every start.
// The functions' types come from libedit's own header.
struct Libedit {
  decltype(&::el_init) init;
  decltype(&::el_end) end;
  decltype(&::el_set) set;
  decltype(&::el_get) get;
  decltype(&::el_gets) gets;
  decltype(&::el_line) line;
  decltype(&::el_push) push;
  decltype(&::el_cursor) cursor;
  decltype(&::el_source) source;
  decltype(&::el_deletestr) deletestr;
  decltype(&::el_insertstr) insertstr;
  decltype(&::history_init) historyInit;
  decltype(&::history_end) historyEnd;
  decltype(&::history) history;
};

// The library's functions, or nullptr and why not.
const Libedit* LoadLibedit(std::string& problem) {
  static Libedit library;
  static void* handle = nullptr;
  if (handle != nullptr) return &library;
  void* opened = ::dlopen(ZANVEL_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (opened == nullptr) {
    const char* why = ::dlerror();
    problem = why != nullptr ? why : std::string(ZANVEL_LIBEDIT_SONAME) + " cannot be loaded";
    return nullptr;
  }
  bool complete = true;
  const auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(opened, name));
    if (function == nullptr) {
      complete = false;
      problem = std::string(ZANVEL_LIBEDIT_SONAME) + " has no " + name;
    }
  };
  find(library.init, "el_init");
  find(library.end, "el_end");
  find(library.set, "el_set");
  find(library.get, "el_get");
  find(library.gets, "el_gets");
  find(library.line, "el_line");
  find(library.push, "el_push");
  find(library.cursor, "el_cursor");
  find(library.source, "el_source");
  find(library.deletestr, "el_deletestr");
  find(library.insertstr, "el_insertstr");
  find(library.historyInit, "history_init");
  find(library.historyEnd, "history_end");
  find(library.history, "history");
  if (!complete) {
    ::dlclose(opened);
    return nullptr;
  }
  handle = opened;
  return &library;
}

// The loaded library, while a session runs.
const Libedit* edit = nullptr;

// The longest keyword is seven characters of three UTF-8 bytes.
constexpr std::size_t kLongestKeyword = 21;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    if (!IsContinuationByte(c)) ++count;
  return count;
}

// The longest common beginning of the texts, in whole UTF-8 characters.
std::string_view CommonPrefix(const std::vector<std::string_view>& texts) {
  std::string_view prefix = texts.front();
  for (const std::string_view text : texts) {
    std::size_t n = 0;
    while (n < prefix.size() && n < text.size() && prefix[n] == text[n])
      ++n;
    while (n > 0 && n < prefix.size() && IsContinuationByte(prefix[n]))
      --n;
    prefix = prefix.substr(0, n);
  }
  return prefix;
}

constexpr const char* kPrompt = "zanvel> ";

// The first line of libedit's history files.
constexpr std::string_view kHistoryCookie = "_HiStOrY_V2_\n";

// Where the history is kept, or why it cannot be.
struct HistoryFile {
  std::string path;     // empty: not kept
  std::string problem;  // why not
};

// $XDG_STATE_HOME/zanvel/history, by default ~/.local/state/zanvel/history, with its
// directories made, and writable. A relative XDG_STATE_HOME counts as unset.
HistoryFile FindHistory() {
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (home != nullptr && home[0] == '/') {
    state = std::string(home) + "/.local/state";
  } else {
    return {{}, "neither XDG_STATE_HOME nor HOME names a folder"};
  }
  const std::string dir = state + "/zanvel";
  for (std::size_t slash = 1; slash != std::string::npos; slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return {{}, "cannot make " + dir + ": " + std::strerror(errno)};
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return {{}, "cannot make " + dir + ": " + std::strerror(ENOTDIR)};
  }
  const std::string path = dir + "/history";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return {{}, "cannot write " + path + ": " + std::strerror(errno)};
  ::close(fd);
  return {path, {}};
}

// How many lines a session recalls. The file that sessions append to is cut back to as many
// when a session starts and finds it more than twice as long.
constexpr int kHistoryLines = 1000;

// The history file, opened with `flags` and locked for as long as this lives, so that
// sessions side by side take turns with it. Once locked it is the file the path names: a
// session that cut the file back put a new one in its place, and the old one is let go.
class LockedHistory {
 public:
  LockedHistory(const std::string& path, int flags) {
    for (;;) {
      fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
      if (fd_ < 0) return;
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
      struct stat held {};
      struct stat named {};
      if (::fstat(fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
          (held.st_dev == named.st_dev && held.st_ino == named.st_ino)) {
        return;
      }
      ::close(fd_);
    }
  }
  ~LockedHistory() {
    if (fd_ >= 0) ::close(fd_);  // which lets the lock go
  }
  LockedHistory(const LockedHistory&) = delete;
  LockedHistory& operator=(const LockedHistory&) = delete;

  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// FindHistory, with the history read from it, and the file cut back to the lines a session
// recalls when it has grown beyond twice as many. A file that is not libedit's history is
// left as it is, not written over.
HistoryFile LoadHistory(History* history) {
  HistoryFile file = FindHistory();
  if (file.path.empty()) return file;
  const LockedHistory locked(file.path, O_RDONLY);
  struct stat st {};
  if (locked.Fd() < 0 || ::fstat(locked.Fd(), &st) != 0) {
    return {{}, "cannot read " + file.path + ": " + std::strerror(errno)};
  }
  if (st.st_size == 0) return file;
  HistEvent event;
  const int lines = edit->history(history, &event, H_LOAD, file.path.c_str());
  if (lines == -1) return {{}, "cannot read " + file.path + ": not a history file"};
  if (lines > 2 * kHistoryLines) {
    // A new file in the old one's place, while the old one is locked; if that fails, the
    // file stays as it is and a later session tries again.
    const std::string cut = file.path + ".new";
    if (edit->history(history, &event, H_SAVE, cut.c_str()) == -1 ||
        ::rename(cut.c_str(), file.path.c_str()) != 0) {
      ::unlink(cut.c_str());
    }
  }
  return file;
}

// libedit's text of one history line, as its history file holds it (spaces, control
// characters and backslashes escaped), with the line break: libedit writes it for a history
// of that line alone, after the first line that marks its files.
std::optional<std::string> HistoryFileLine(const std::string& folder, const std::string& entry) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  FILE* scratch = fd >= 0 ? ::fdopen(fd, "w+") : std::tmpfile();
  if (scratch == nullptr) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  History* one = edit->historyInit();
  HistEvent event;
  edit->history(one, &event, H_SETSIZE, 1);
  edit->history(one, &event, H_ENTER, entry.c_str());
  const bool saved = edit->history(one, &event, H_SAVE_FP, scratch) == 1;
  edit->historyEnd(one);
  std::string text;
  if (saved && std::fflush(scratch) == 0 && std::fseek(scratch, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, scratch)) > 0;)
      text.append(buffer, n);
  }
  const bool read = !std::ferror(scratch);
  std::fclose(scratch);
  const std::size_t cookie = text.find('\n');
  if (!saved || !read || cookie == std::string::npos || !text.ends_with('\n')) return std::nullopt;
  return text.substr(cookie + 1);
}

// Appends one line to the history file, which another session may be appending to as well; a
// new file gets libedit's first line first. False, with errno, when it cannot be written.
bool AppendHistory(const std::string& path, const std::string& entry) {
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::optional<std::string> line = HistoryFileLine(folder, entry);
  if (!line) {
    errno = EIO;
    return false;
  }
  const LockedHistory locked(path, O_WRONLY | O_APPEND | O_CREAT);
  struct stat st {};
  if (locked.Fd() < 0 || ::fstat(locked.Fd(), &st) != 0) return false;
  const std::string text = st.st_size == 0 ? std::string(kHistoryCookie) + *line : *line;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(locked.Fd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The one line that says why the history is not kept.
void HistoryNotKept(const std::string& problem) {
  std::fflush(stdout);
  std::fprintf(stderr, "zanvel-calc: history not kept: %s\n", problem.c_str());
}

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// UTF-8 text on the terminal, in its character set.
void Print(const Charset& terminal, std::string_view utf8) {
  const std::string text = terminal.FromUtf8(utf8);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A message line on standard error, after what standard output holds.
void Report(const Charset& terminal, std::string_view utf8) {
  std::fflush(stdout);
  const std::string text = terminal.FromUtf8(MessageLine(utf8));
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// What the editor's callbacks reach through its client data.
struct Session {
  const Charset& terminal;
};

const Charset& TerminalOf(EditLine* editor) {
  void* data = nullptr;
  edit->get(editor, EL_CLIENTDATA, &data);
  return static_cast<const Session*>(data)->terminal;
}

char* Prompt(EditLine*) {
  return const_cast<char*>(kPrompt);
}

// Tab: the word in place of what was typed, or the longest common beginning and a list.
unsigned char CompleteCommand(EditLine* editor, int) {
  const Charset& terminal = TerminalOf(editor);
  const LineInfo* line = edit->line(editor);
  const std::string before = terminal.ToUtf8(
      std::string_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
  const Completion completion = CompleteKeyword(before);
  if (completion.choices.empty()) return CC_REFRESH_BEEP;
  const std::string_view typed =
      std::string_view(before).substr(before.size() - completion.replaced);
  if (!completion.insert.empty() && completion.insert != typed) {
    edit->deletestr(editor, static_cast<int>(CharacterCount(typed)));
    edit->insertstr(editor, terminal.FromUtf8(completion.insert).c_str());
  }
  if (!completion.Listed()) return CC_REFRESH;
  std::string list;
  for (const std::string& choice : completion.choices) {
    list += list.empty() ? "\n" : "  ";
    list += choice;
  }
  Print(terminal, list + "\n");
  return CC_REDISPLAY;
}

// Ctrl-D: on an empty line it ends the session without a trace on the line (libedit's own
// binding writes "^D" there first); within the line it deletes the character under the
// cursor, and at the end of a line it does nothing.
unsigned char EndOrDeleteCommand(EditLine* editor, int) {
  const LineInfo* line = edit->line(editor);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_ERROR;
  edit->cursor(editor, 1);
  edit->deletestr(editor, 1);
  return CC_REFRESH;
}

volatile sig_atomic_t interrupted = 0;  // Ctrl-C came since the line editor was entered

void OnInterrupt(int) {
  interrupted = 1;
  CommandStop().Request();
}

// Ctrl-C stops the calculation of a line; at the prompt it interrupts the reading (no
// SA_RESTART), and the typed text is dropped.
class InterruptStops {
 public:
  InterruptStops() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptStops() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptStops(const InterruptStops&) = delete;
  InterruptStops& operator=(const InterruptStops&) = delete;

 private:
  struct sigaction previous_ {};
};

// A line of the program's own on standard error, after what standard output holds.
void Say(const Charset& terminal, std::string_view utf8) {
  std::fflush(stdout);
  const std::string text = terminal.FromUtf8("zanvel-calc: " + std::string(utf8) + "\n");
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// One input line (in the terminal's set) on the stack the previous lines left; shows the
// answer and the stack. A stopped calculation has no answer, and the stack is shown as the
// stop left it, which the next line goes on with.
void CalculateLine(const Charset& terminal, const InteractiveOptions& options,
                   const TimeLimit& limit, std::string_view line) {
  if (line.size() > options.maxInput) {
    Say(terminal, "the line is longer than --max-input " + std::to_string(options.maxInput) +
                      " bytes; it is not calculated");
    return;
  }
  RunOptions run;
  run.start = RunStart::CurrentStack;
  run.sink = [&](std::string_view cp932) { Report(terminal, Cp932ToUtf8(cp932)); };
  run.stop = &CommandStop();
  const std::string cp932 = terminal.ToCp932(line);
  // What the earlier lines left, as far as the warnings look (two operands).
  const std::size_t depth = StackValues(2).size();
  RunOutcome outcome;
  {
    const TimeLimit::Armed armed(limit);
    outcome = RunCalculation(std::string_view(cp932), run);
  }
  if (outcome.fault) {
    // The run has emptied the stack: the session goes on with the one it shows.
    Report(terminal, FaultText(*outcome.fault));
    Report(terminal, "スタックを空にしました。");
  } else if (outcome.stopped && (interrupted || StopSignal() != 0)) {
    Report(terminal, kStoppedText);
  } else if (outcome.stopped) {
    Say(terminal, "time limit reached");
  }
  std::string shown;
  if (!outcome.answer.empty()) shown = outcome.answer + "\n";
  if (options.stack) {
    // The whole stack, a value a line, top first, as the plain mode writes it.
    ShownStackReader stack(outcome);
    for (std::string value; stack.Next(value);)
      shown += value + "\n";
  } else {
    // Each value takes at least two columns, so no more than this many can be shown.
    const std::size_t columns = TerminalColumns();
    shown += StackLine(ShownTexts(outcome, columns + 2), columns) + "\n";
  }
  // What the line held that the engine dropped unread or probably reads otherwise than meant,
  // with what to write instead.
  if (const std::string note = WarningNote(cp932, depth); !note.empty()) shown += note + "\n";
  Print(terminal, shown);
}

}  // namespace

Completion CompleteKeyword(std::string_view before) {
  Completion completion;
  // Romaji: the ASCII letters at the end.
  std::size_t letters = 0;
  while (letters < before.size() && IsAsciiLetter(before[before.size() - 1 - letters]))
    ++letters;
  if (letters > 0) {
    std::string typed(before.substr(before.size() - letters));
    for (char& c : typed)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    completion.replaced = letters;
    // Each word once: the form that the letters spell whole, or else the keyword when they
    // begin the reading of one of its forms. The letters and the readings are compared in
    // the one spelling that every way of typing them shares (RomajiKey); a Hepburn beginning
    // that spells no syllable yet ("sh", "ts") is compared as typed.
    const std::string key = RomajiKey(typed);
    std::vector<OperationCode> codes;
    std::optional<std::size_t> whole;  // the first choice spelled whole
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      // A keyword never read (２乗) is offered as the one that is read in its place (二乗).
      if (!KeywordIsRead(code)) continue;
      std::optional<std::string> choice;
      bool spelled = false;
      for (const WordForm& form : WordForms(code)) {
        const std::string formKey = RomajiKey(form.romaji);
        if (formKey == key && !spelled) {
          choice = form.text;
          spelled = true;
        } else if ((formKey.starts_with(key) || form.romaji.starts_with(typed)) && !choice) {
          choice = std::string(KeywordUtf8(code));
        }
      }
      if (!choice) continue;
      if (spelled && !whole) whole = completion.choices.size();
      completion.choices.push_back(std::move(*choice));
      codes.push_back(code);
    }
    // Words that all do the same (たす and 足す) leave nothing to choose.
    const bool one = !codes.empty() && std::all_of(codes.begin(), codes.end(), [&](auto code) {
      return OperationName(code) == OperationName(codes.front());
    });
    if (one) completion.insert = completion.choices[whole.value_or(0)] + " ";
    return completion;
  }
  // Japanese: the longest end of the text that some keyword starts with.
  for (std::size_t length = std::min(before.size(), kLongestKeyword); length > 0; --length) {
    const std::string_view typed = before.substr(before.size() - length);
    if (IsContinuationByte(typed.front())) continue;
    std::vector<std::string_view> keywords;
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      if (!KeywordUtf8(code).starts_with(typed)) continue;
      // A keyword never read (２乗) becomes the one that is read in its place (二乗).
      const std::string_view keyword = KeywordUtf8(ReadKeyword(code));
      if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
        keywords.push_back(keyword);
    }
    if (keywords.empty()) continue;
    completion.replaced = length;
    completion.choices.assign(keywords.begin(), keywords.end());
    completion.insert = keywords.size() == 1 ? std::string(keywords.front()) + " "
                                             : std::string(CommonPrefix(keywords));
    if (keywords.size() > 1 && !completion.insert.starts_with(typed)) {
      completion.insert = std::string(typed);  // what was typed stays while there is a choice
    }
    return completion;
  }
  return completion;
}

std::string StackLine(std::span<const std::string> values, std::size_t columns) {
  constexpr std::string_view kMore = "…";
  constexpr std::size_t kMoreColumns = 2;  // wide in East Asian terminals
  std::string line = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& value = values[i];
    const std::size_t after = line.size() + (i == 0 ? 0 : 1) + value.size();
    // Room for this value, and for " …]" should more follow.
    const std::size_t needed = after + (i + 1 < values.size() ? 1 + kMoreColumns : 0) + 1;
    if (i != 0 && needed > columns) {
      line += ' ';
      line += kMore;
      break;
    }
    if (i != 0) line += ' ';
    line += value;
  }
  line += ']';
  return line;
}

bool OnTerminal() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

std::optional<int> RunInteractive(const Charset& terminal, const InteractiveOptions& options) {
  std::string problem;
  edit = LoadLibedit(problem);
  if (edit == nullptr) {
    std::fprintf(stderr, "zanvel-calc: no line editing: %s\n", problem.c_str());
    return std::nullopt;
  }
  // libedit reads and writes the terminal's characters as the thread's character type has
  // them; the process locale (and number text) is left alone.
  const ScopedLocaleCharacterType characterType;
  Session session{terminal};
  // Installed first: libedit passes the signals on to them. SIGTERM and SIGHUP end the
  // session, after stopping the line's calculation.
  const InterruptStops interrupt;
  CatchStopSignals(std::array{SIGTERM, SIGHUP});
  const TimeLimit limit(options.timeLimit);
  EditLine* editor = edit->init("zanvel-calc", stdin, stdout, stderr);
  History* history = edit->historyInit();
  HistEvent event;
  edit->history(history, &event, H_SETSIZE, kHistoryLines);
  edit->history(history, &event, H_SETUNIQUE, 1);
  HistoryFile historyFile = LoadHistory(history);
  if (historyFile.path.empty()) HistoryNotKept(historyFile.problem);

  edit->set(editor, EL_CLIENTDATA, &session);
  edit->set(editor, EL_EDITOR, "emacs");
  edit->set(editor, EL_SIGNAL, 1);
  edit->set(editor, EL_PROMPT, &Prompt);
  edit->set(editor, EL_HIST, edit->history, history);
  edit->set(editor, EL_ADDFN, "zanvel-complete", "Complete an operation word", &CompleteCommand);
  edit->set(editor, EL_BIND, "^I", "zanvel-complete", nullptr);
  edit->set(editor, EL_ADDFN, "zanvel-end-or-delete", "End the session or delete a character",
            &EndOrDeleteCommand);
  edit->set(editor, EL_BIND, "^D", "zanvel-end-or-delete", nullptr);
  edit->source(editor, nullptr);  // the user's ~/.editrc

  for (;;) {
    interrupted = 0;
    int count = 0;
    const char* got = edit->gets(editor, &count);
    if (got == nullptr && count < 0 && errno == EINTR) {
      if (StopSignal() != 0) break;
      // A new prompt on a fresh line: Ctrl-C drops what was typed; any other signal that
      // ended the reading (a Ctrl-Z that could not stop the program, with no shell to come
      // back to) leaves it to be typed on.
      const LineInfo* typed = edit->line(editor);
      const std::string keep =
          interrupted ? std::string() : std::string(typed->buffer, typed->lastchar);
      Print(terminal, "\n");
      if (!keep.empty()) edit->push(editor, keep.c_str());
      continue;
    }
    if (got == nullptr || count <= 0) break;
    std::string_view line(got, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string entry(line);
    // Only this session's own lines go to the file, so that sessions side by side keep all
    // of theirs; a line entered twice running is kept once, as the list keeps it.
    const bool repeated = edit->history(history, &event, H_FIRST) == 0 && entry == event.str;
    edit->history(history, &event, H_ENTER, entry.c_str());
    if (!historyFile.path.empty() && !repeated && !AppendHistory(historyFile.path, entry)) {
      HistoryNotKept("cannot write " + historyFile.path + ": " + std::strerror(errno));
      historyFile.path.clear();
    }
    CalculateLine(terminal, options, limit, entry);
    if (StopSignal() != 0) break;  // the session ends (main says so and gives the status)
  }
  Print(terminal, "\n");  // the shell's prompt on a line of its own after Ctrl-D
  edit->historyEnd(history);
  edit->end(editor);
  ClearStack();
  return 0;
}

}  // namespace zanvel::cli
