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
#include <iterator>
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

// Each line within 80 columns of a terminal, where a kana or kanji takes two.
constexpr char kUsage[] =
    "Usage: zanvel [--help | --version]\n"
    "\n"
    "Opens the Zanvel window, a calculator for arithmetic written as Japanese\n"
    "sentences in postfix order: 「3 と 4 を たす」 gives 7. It needs a display (X11,\n"
    "or Wayland with Qt's Wayland plugin); zanvel-calc is the same calculator for\n"
    "terminals and scripts.\n"
    "日本語の文で後置記法の計算をする電卓のウィンドウを開きます。\n"
    "端末では zanvel-calc を使います。\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "Qt's own options (-platform NAME, -display DISPLAY, -style STYLE, ...) are\n"
    "taken as well; any other argument is an error.\n"
    "\n"
    "Exit status: 0 the window was closed, 1 there is no display to open it on (or\n"
    "no platform plugin of Qt that was asked for), 2 an unknown option or argument.\n";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt's own command-line options (QGuiApplication's, QApplication's and the X11 plugin's), each
// written with one dash or two; the value, where one is taken, is the next argument (or, for
// the last three, also "=VALUE").
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"testability", false},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
};
constexpr std::size_t kFirstWithEquals = std::size(kQtOptions) - 3;

// The Qt option that arg is (nullptr for none); *inlineValue tells whether arg holds its value.
const QtOption* QtOptionOf(const char* arg, bool* inlineValue) {
  if (arg[0] != '-') return nullptr;
  const char* name = arg + (arg[1] == '-' ? 2 : 1);
  for (std::size_t i = 0; i < std::size(kQtOptions); ++i) {
    const std::size_t length = std::strlen(kQtOptions[i].name);
    if (std::strncmp(name, kQtOptions[i].name, length) != 0) continue;
    if (name[length] == '\0' || (i >= kFirstWithEquals && name[length] == '=')) {
      *inlineValue = name[length] == '=';
      return &kQtOptions[i];
    }
  }
  return nullptr;
}

// The first argument that is neither one of Qt's options nor such an option's value, or
// nullptr. Checked before any display is opened, so that a usage error is one with or without
// a display.
const char* UnknownArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    bool inlineValue = false;
    const QtOption* option = QtOptionOf(argv[i], &inlineValue);
    if (option == nullptr) return argv[i];
    if (option->takesValue && !inlineValue) ++i;
  }
  return nullptr;
}

int UsageError(const char* argument) {
  std::fprintf(stderr, "zanvel: unknown option '%s' (zanvel --help lists the options)\n", argument);
  return kExitUsage;
}

// Whether the command line names a platform or display of its own (Qt's options).
bool PlatformOnCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    bool inlineValue = false;
    const QtOption* option = QtOptionOf(argv[i], &inlineValue);
    if (option == nullptr) continue;
    if (std::strcmp(option->name, "platform") == 0 || std::strcmp(option->name, "display") == 0)
      return true;
    if (option->takesValue && !inlineValue) ++i;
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

// Qt names each platform plugin it was asked for and could not find in a warning of this form
// (the name quoted) before it gives up; a plugin that was found but could not open its display
// gives another.
constexpr char kPluginNotFound[] = "Could not find the Qt platform plugin \"";

// The window cannot open because no plugin Qt was asked for is installed: name them, and the
// package of the Wayland one, and end with status 1.
[[noreturn]] void NoPlatformPlugin(const std::string& names, bool wayland) {
  std::fprintf(stderr,
               "zanvel: Qt's platform plugin %s is not installed, so the window cannot open%s.\n"
               "Name another with QT_QPA_PLATFORM or -platform (xcb is X11), or use the "
               "terminal calculator:\n"
               "  zanvel-calc -e '3 と 4 を たす'\n",
               names.c_str(),
               wayland ? " (Qt's Wayland plugin is in the package qt6-wayland)" : "");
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

// At Qt's fatal message: a missing plugin when every plugin tried was missing, otherwise no
// display.
[[noreturn]] void NoPlatform() {
  std::string names;
  bool wayland = false;
  std::size_t missing = 0;
  std::size_t failed = 0;
  const QString notFound = QString::fromLatin1(kPluginNotFound);
  for (const HeldMessage& message : heldMessages) {
    if (message.category != "qt.qpa.plugin") continue;
    if (message.text.startsWith(notFound)) {
      const qsizetype end = message.text.indexOf(u'"', notFound.size());
      const QString name = message.text.mid(notFound.size(), end - notFound.size());
      names += (missing++ == 0 ? "\"" : ", \"") + name.toStdString() + "\"";
      wayland = wayland || name.startsWith(QLatin1String("wayland"));
    } else if (message.text.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
      ++failed;
    }
  }
  if (missing > 0 && failed == 0) NoPlatformPlugin(names, wayland);
  NoDisplay();
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoPlatform();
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
  if (const char* unknown = UnknownArgument(argc, argv)) return UsageError(unknown);
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM") &&
      !PlatformOnCommandLine(argc, argv)) {
    NoDisplay();
  }
  passOn = qInstallMessageHandler(HoldStartMessage);
  TApplication application(argc, argv);
  PassOnHeldMessages();
  // The application object has taken Qt's own options out of the command line.
  if (argc > 1) return UsageError(argv[1]);
  application.Title = QString::fromUtf8(zanvel::kApplicationTitle.data(),
                                        qsizetype(zanvel::kApplicationTitle.size()));
  application.HelpFile = QStringLiteral(ZANVEL_HELP_FILE);
  application.CreateForm(FMain);
  application.CreateForm(FAbout);
  return application.Run();
}
