// The interactive zanvel-calc.
#include "cli/interactive.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <histedit.h>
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

// A reading in romaji as an input method takes it, and with ん before a vowel or "y" written
// "n" as Hepburn writes it ("sennyo" and "senyo").
std::vector<std::string> Spellings(const std::string& romaji) {
  std::vector<std::string> spellings{romaji};
  std::string hepburn;
  for (std::size_t i = 0; i < romaji.size(); ++i) {
    hepburn += romaji[i];
    const bool syllabic = romaji.compare(i, 2, "nn") == 0 && i + 2 < romaji.size() &&
                          std::string_view("aiueoy").find(romaji[i + 2]) != std::string_view::npos;
    if (syllabic) ++i;
  }
  if (hepburn != romaji) spellings.push_back(std::move(hepburn));
  return spellings;
}

constexpr const char* kPrompt = "zanvel> ";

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

// FindHistory, with the history read from it. A file that is not libedit's history is left
// as it is, not written over.
HistoryFile LoadHistory(History* history) {
  HistoryFile file = FindHistory();
  if (file.path.empty()) return file;
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return {{}, "cannot read " + file.path + ": " + std::strerror(error)};
  }
  ::close(fd);
  HistEvent event;
  if (st.st_size > 0 && edit->history(history, &event, H_LOAD, file.path.c_str()) == -1) {
    return {{}, "cannot read " + file.path + ": not a history file"};
  }
  return file;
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

volatile sig_atomic_t interrupted = 0;  // Ctrl-C came since the line editor was entered

void OnInterrupt(int) {
  interrupted = 1;
  RequestStop();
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

// One input line (in the terminal's set) on the stack the previous lines left; shows the
// answer and the stack.
void CalculateLine(const Charset& terminal, std::string_view line) {
  RunOptions run;
  run.start = RunStart::CurrentStack;
  run.sink = [&](std::string_view cp932) { Report(terminal, Cp932ToUtf8(cp932)); };
  const std::string cp932 = terminal.ToCp932(line);
  const RunOutcome outcome = RunCalculation(std::string_view(cp932), run);
  if (outcome.fault) {
    Report(terminal, FaultText(*outcome.fault));
    ClearStack();
    Report(terminal, "スタックを空にしました。");
  } else if (outcome.stopped) {
    Report(terminal, kStoppedText);
  }
  std::string shown;
  if (!ErrorFlagSet() && !StackEmpty()) shown = TopValueText() + "\n";
  // Each value takes at least two columns, so no more than this many can be shown.
  const std::size_t columns = TerminalColumns();
  shown += StackLine(StackTexts(columns + 2), columns) + "\n";
  // What the line held that the engine dropped unread, with what to write instead.
  if (const std::string note = UnreadNote(cp932); !note.empty()) shown += note + "\n";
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
    // begin the reading of one of its forms.
    std::vector<OperationCode> codes;
    std::optional<std::size_t> whole;  // the first choice spelled whole
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      std::optional<std::string> choice;
      bool spelled = false;
      for (const WordForm& form : WordForms(code)) {
        for (const std::string& romaji : Spellings(form.romaji)) {
          if (romaji == typed && !spelled) {
            choice = form.text;
            spelled = true;
          } else if (romaji.starts_with(typed) && !choice) {
            choice = std::string(KeywordUtf8(code));
          }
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
      if (KeywordUtf8(code).starts_with(typed)) keywords.push_back(KeywordUtf8(code));
    }
    if (keywords.empty()) continue;
    completion.replaced = length;
    completion.choices.assign(keywords.begin(), keywords.end());
    completion.insert = keywords.size() == 1 ? std::string(keywords.front()) + " "
                                             : std::string(CommonPrefix(keywords));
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

std::optional<int> RunInteractive(const Charset& terminal) {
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
  EditLine* editor = edit->init("zanvel-calc", stdin, stdout, stderr);
  History* history = edit->historyInit();
  HistEvent event;
  edit->history(history, &event, H_SETSIZE, 1000);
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
    edit->history(history, &event, H_ENTER, entry.c_str());
    if (!historyFile.path.empty() &&
        edit->history(history, &event, H_SAVE, historyFile.path.c_str()) == -1) {
      HistoryNotKept("cannot write " + historyFile.path + ": " + std::strerror(errno));
      historyFile.path.clear();
    }
    CalculateLine(terminal, entry);
    if (StopSignal() != 0) break;  // the session ends (main says so and gives the status)
  }
  Print(terminal, "\n");  // the shell's prompt on a line of its own after Ctrl-D
  edit->historyEnd(history);
  edit->end(editor);
  ClearStack();
  return 0;
}

}  // namespace zanvel::cli
