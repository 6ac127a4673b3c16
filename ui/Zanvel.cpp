// The program entry: --help and --version, the application object with its title and help
// file, the two windows, and the message loop.
#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/application.h"

using zanvel::ui::FAbout;
using zanvel::ui::FMain;
using zanvel::ui::TApplication;

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: zanvel [--help | --version]\n"
    "\n"
    "Opens the Zanvel window, a calculator for arithmetic written as Japanese sentences in\n"
    "postfix order: 「3 と 4 を たす」 gives 7. It needs a display (X11, or Wayland with Qt's\n"
    "Wayland plugin); zanvel-calc is the same calculator for terminals and scripts.\n"
    "日本語の文で後置記法の計算をする電卓のウィンドウを開きます。端末では zanvel-calc "
    "を使います。\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "Qt's own options (-platform NAME, -display DISPLAY, -style STYLE, ...) are taken as well.\n"
    "\n"
    "Exit status: 0 the window was closed, 1 there is no display to open it on, 2 an unknown\n"
    "option.\n";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the command line names a platform or display of its own (Qt's options).
bool PlatformOnCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '-' && arg[1] == '-') ++arg;
    if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "-display") == 0) return true;
  }
  return false;
}

bool WaylandPluginInstalled() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms"));
  return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
}

// The window cannot open: say why and what else there is, and end with status 1.
[[noreturn]] void NoDisplay() {
  std::string why;
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else {
    why = "none could be opened:";
    if (Set("WAYLAND_DISPLAY")) {
      why += std::string(" WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
      if (!WaylandPluginInstalled()) why += " (Qt's Wayland plugin, qt6-wayland, is not installed)";
    }
    if (Set("DISPLAY")) why += std::string(" DISPLAY=") + std::getenv("DISPLAY");
  }
  std::fprintf(stderr,
               "zanvel: there is no display to open the window on (%s).\n"
               "Start it from a desktop session or under xvfb-run, or use the terminal "
               "calculator:\n"
               "  zanvel-calc -e '3 と 4 を たす'\n",
               why.c_str());
  std::fflush(stderr);
  std::_Exit(kExitNoDisplay);
}

// While the application object looks for its platform, Qt's messages are held back: when no
// platform can be opened Qt ends the program with a fatal message (and an abort), which
// becomes the no-display message instead; once a platform is open they are passed on.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler passOn = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();
  heldMessages.push_back({type, context.category != nullptr ? context.category : "", text});
}

void PassOnHeldMessages() {
  qInstallMessageHandler(passOn);
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
  heldMessages.clear();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : kExitUsage;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("zanvel " ZANVEL_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : kExitUsage;
    }
  }
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM") &&
      !PlatformOnCommandLine(argc, argv)) {
    NoDisplay();
  }
  passOn = qInstallMessageHandler(HoldStartMessage);
  TApplication application(argc, argv);
  PassOnHeldMessages();
  // The application object has taken Qt's own options out of the command line.
  if (argc > 1) {
    std::fprintf(stderr, "zanvel: unknown option '%s' (zanvel --help lists the options)\n",
                 argv[1]);
    return kExitUsage;
  }
  application.Title = QString::fromUtf8(zanvel::kApplicationTitle.data(),
                                        qsizetype(zanvel::kApplicationTitle.size()));
  application.HelpFile = QStringLiteral(ZANVEL_HELP_FILE);
  application.CreateForm(FMain);
  application.CreateForm(FAbout);
  return application.Run();
}
