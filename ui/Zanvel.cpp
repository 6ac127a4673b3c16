// The program entry: the application object, its title and help file, the two windows, and
// the message loop.
#include <QtGlobal>
#include <cstdio>

#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/application.h"

using zanvel::ui::FAbout;
using zanvel::ui::FMain;
using zanvel::ui::TApplication;

namespace {

// Without a display Qt would stop with a message about platform plugins; say what is missing.
bool DisplayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs(
        "zanvel: there is no display to open the window on (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set).\n"
        "Start it from a desktop session or under xvfb-run, or use the terminal calculator:\n"
        "  zanvel-calc -e '3 と 4 を たす'\n",
        stderr);
    return 1;
  }
  TApplication application(argc, argv);
  application.Title = QStringLiteral("Zanvel");
  application.HelpFile = QStringLiteral(ZANVEL_HELP_FILE);
  application.CreateForm(FMain);
  application.CreateForm(FAbout);
  return application.Run();
}
