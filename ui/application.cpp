// The application object and the standard error box for exceptions from event handlers.
#include "ui/application.h"

#include <malloc.h>
#include <QPlatformSurfaceEvent>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <algorithm>

#include "platform/fpfault.h"
#include "ui/accessible.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/helpviewer.h"

namespace zanvel::ui {

namespace {
// Every thread of the window allocates from the one main heap. The allocator gives a thread
// that allocates a heap of its own, and the freed chunks each thread keeps at hand lie in its
// heap's pages: over a long session those caches went on touching new pages (some 28 KiB over
// 10,000 calculations, none with one heap). Set as the program loads, before any thread starts.
[[maybe_unused]] const bool oneHeap = mallopt(M_ARENA_MAX, 1) == 1;
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("zanvel");
  // The desktop entry's name: the window's app id on Wayland and its class on X11, by which
  // a dock matches the window to its launcher.
  setDesktopFileName(QStringLiteral("org.example.Zanvel"));
  setWindowIcon(ProgramIcon());
  InstallAccessibleFactory();
  // Qt's raster engine fills larger areas on the global thread pool, which starts a thread
  // whenever it finds none idle, up to one a processor: over a long session it kept adding
  // threads, each with its stack and allocator arena, long after the window's first paints.
  // A few threads fill this window's areas as fast, and its first paints start all of them.
  QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), 4));
  // Sees every window's platform window being created (main window, About box, boxes, help).
  installEventFilter(this);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::PlatformSurface &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceCreated) {
    if (auto* window = qobject_cast<QWindow*>(watched)) NameWindowClass(window);
  }
  return QApplication::eventFilter(watched, event);
}

TApplication::~TApplication() {
  DestroyForms();
  helpViewer_.reset();
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    FormEntry entry = std::move(forms_.back());
    forms_.pop_back();
    entry.form.reset();
    entry.forget();
  }
}

int TApplication::Run() {
  if (QWidget* main = MainForm()) main->show();
  const int status = exec();
  DestroyForms();
  return status;
}

void TApplication::Terminate() {
  exit(0);
}

bool TApplication::HelpCommand(int command, long data) {
  if (command != HELP_FINDER || data != 0) return false;
  HelpViewer().OpenAtContents(HelpFile);
  return true;
}

THelpViewer& TApplication::HelpViewer() {
  if (!helpViewer_) helpViewer_ = std::make_unique<THelpViewer>();
  return *helpViewer_;
}

void TApplication::HandleException(std::exception_ptr exception) {
  QString text;
  try {
    std::rethrow_exception(exception);
  } catch (const FloatingPointFault& fault) {
    text = QString::fromUtf8(FaultText(fault.Kind()).data(),
                             static_cast<qsizetype>(FaultText(fault.Kind()).size()));
  } catch (const std::bad_alloc&) {
    text = QStringLiteral("メモリが不足しています。");
  } catch (const std::exception& other) {
    text = QString::fromLocal8Bit(other.what());
  } catch (...) {
    text = QStringLiteral("処理中に例外が発生しました。");
  }
  ShowErrorBox(text);
}

TApplication* Application() {
  return qobject_cast<TApplication*>(QCoreApplication::instance());
}

}  // namespace zanvel::ui
