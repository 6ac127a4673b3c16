// The interactive zanvel-calc.
#include "cli/interactive.h"

#include <histedit.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/explain.h"
#include "engine/evaluate.h"
#include "engine/keywords.h"
#include "engine/romaji.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"
#include "platform/message.h"
#include "platform/numtext.h"

namespace zanvel::cli {

namespace {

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

// $XDG_STATE_HOME/zanvel/history, by default ~/.local/state/zanvel/history, with its
// directories made; empty when there is no home to put it in.
std::string HistoryPath() {
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (home != nullptr && home[0] == '/') {
    state = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  const std::string dir = state + "/zanvel";
  for (std::size_t slash = 1; slash != std::string::npos; slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
  return dir + "/history";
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
  const std::string text = terminal.FromUtf8("Zanvel: " + std::string(utf8) + "\n");
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// What the editor's callbacks reach through its client data.
struct Session {
  const Charset& terminal;
};

const Charset& TerminalOf(EditLine* editor) {
  void* data = nullptr;
  el_get(editor, EL_CLIENTDATA, &data);
  return static_cast<const Session*>(data)->terminal;
}

char* Prompt(EditLine*) {
  return const_cast<char*>(kPrompt);
}

// Tab: the one keyword in place of what was typed, or the longest common beginning and a list.
unsigned char CompleteCommand(EditLine* editor, int) {
  const Charset& terminal = TerminalOf(editor);
  const LineInfo* line = el_line(editor);
  const std::string before = terminal.ToUtf8(
      std::string_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
  const Completion completion = CompleteKeyword(before);
  if (completion.keywords.empty()) return CC_REFRESH_BEEP;
  const std::string_view typed =
      std::string_view(before).substr(before.size() - completion.replaced);
  std::string insert;
  if (completion.keywords.size() == 1) {
    insert = std::string(completion.keywords.front()) + " ";
  } else if (!completion.byReading) {
    insert = CommonPrefix(completion.keywords);
  }
  if (!insert.empty() && insert != typed) {
    el_deletestr(editor, static_cast<int>(CharacterCount(typed)));
    el_insertstr(editor, terminal.FromUtf8(insert).c_str());
  }
  if (completion.keywords.size() == 1) return CC_REFRESH;
  std::string list;
  for (const std::string_view keyword : completion.keywords) {
    list += list.empty() ? "\n" : "  ";
    list += keyword;
  }
  Print(terminal, list + "\n");
  return CC_REDISPLAY;
}

void OnInterrupt(int) {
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
  const ScopedMessageSink sink(
      [&](std::string_view cp932) { Report(terminal, Cp932ToUtf8(cp932)); });
  ErrorFlag = false;
  ClearStopRequest();
  const std::string cp932 = terminal.ToCp932(line);
  try {
    EvaluateText(cp932);
  } catch (const FloatingPointFault& fault) {
    Report(terminal, FaultText(fault.Kind()));
    ClearStack();
    Report(terminal, "スタックを空にしました。");
  } catch (const CalculationStopped&) {
    Report(terminal, "計算を中止しました。");
  }
  std::string shown;
  if (!ErrorFlag && !StackEmpty()) shown = TopValueText() + "\n";
  // Each value takes at least two columns, so no more than this many can be shown.
  const std::size_t columns = TerminalColumns();
  shown += StackLine(StackValues(columns + 2), columns) + "\n";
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
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      if (HiraganaToRomaji(Word(code).reading).starts_with(typed)) {
        completion.keywords.push_back(KeywordUtf8(code));
      }
    }
    completion.replaced = letters;
    completion.byReading = true;
    return completion;
  }
  // Japanese: the longest end of the text that some keyword starts with.
  for (std::size_t length = std::min(before.size(), kLongestKeyword); length > 0; --length) {
    const std::string_view typed = before.substr(before.size() - length);
    if (IsContinuationByte(typed.front())) continue;
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      if (KeywordUtf8(code).starts_with(typed)) completion.keywords.push_back(KeywordUtf8(code));
    }
    if (!completion.keywords.empty()) {
      completion.replaced = length;
      return completion;
    }
  }
  return completion;
}

std::string StackLine(std::span<const Extended> values, std::size_t columns) {
  constexpr std::string_view kMore = "…";
  constexpr std::size_t kMoreColumns = 2;  // wide in East Asian terminals
  std::string line = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string value = FloatToStr(values[i]);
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

int RunInteractive(const Charset& terminal) {
  // libedit reads and writes the terminal's characters as the thread's character type has
  // them; the process locale (and number text) is left alone.
  const ScopedLocaleCharacterType characterType;
  Session session{terminal};
  const InterruptStops interrupt;  // installed first: libedit passes the signal on to it
  EditLine* editor = el_init("zanvel-calc", stdin, stdout, stderr);
  History* history = history_init();
  HistEvent event;
  ::history(history, &event, H_SETSIZE, 1000);
  ::history(history, &event, H_SETUNIQUE, 1);
  const std::string historyPath = HistoryPath();
  if (!historyPath.empty()) ::history(history, &event, H_LOAD, historyPath.c_str());

  el_set(editor, EL_CLIENTDATA, &session);
  el_set(editor, EL_EDITOR, "emacs");
  el_set(editor, EL_SIGNAL, 1);
  el_set(editor, EL_PROMPT, &Prompt);
  el_set(editor, EL_HIST, ::history, history);
  el_set(editor, EL_ADDFN, "zanvel-complete", "Complete an operation word", &CompleteCommand);
  el_set(editor, EL_BIND, "^I", "zanvel-complete", nullptr);
  el_source(editor, nullptr);  // the user's ~/.editrc

  for (;;) {
    int count = 0;
    const char* got = el_gets(editor, &count);
    if (got == nullptr && count < 0 && errno == EINTR) {
      Print(terminal, "\n");  // Ctrl-C at the prompt: a new prompt on a fresh line
      continue;
    }
    if (got == nullptr || count <= 0) break;
    std::string_view line(got, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string entry(line);
    ::history(history, &event, H_ENTER, entry.c_str());
    if (!historyPath.empty()) ::history(history, &event, H_SAVE, historyPath.c_str());
    CalculateLine(terminal, entry);
  }
  Print(terminal, "\n");  // the shell's prompt on a line of its own after Ctrl-D
  history_end(history);
  el_end(editor);
  ClearStack();
  return 0;
}

}  // namespace zanvel::cli
