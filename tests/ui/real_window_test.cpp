// The window on a real X server under a real window manager: the real message and error boxes
// as they open and close, and what the window manager's frames let the user do.
#include <malloc.h>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "platform/fpfault.h"
#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/controls.h"

using zanvel::test::Expired;
using zanvel::test::ListRows;
using zanvel::test::RealBoxCloser;
using zanvel::test::Type;
using zanvel::ui::FMain;

namespace {

QString FaultBoxText(zanvel::FpFault fault) {
  return QString::fromUtf8(zanvel::FaultText(fault).data());
}

// One property of an X window as xprop prints it, after the "=" or ":".
QString XProperty(const QWidget* window, const char* name) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(window->winId()), QString::fromLatin1(name)});
  if (!xprop.waitForFinished(zanvel::test::kWaitBoundMs)) {
    qWarning("%s", Expired("xprop to answer").constData());
    return {};
  }
  const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
  const qsizetype at = out.indexOf(QRegularExpression(QStringLiteral("[=:]")));
  if (at < 0 || out.contains(QStringLiteral("not found"))) return {};
  return out.mid(at + 1).trimmed();
}

QStringList XAtoms(const QWidget* window, const char* name) {
  return XProperty(window, name).split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// The five words of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
struct MotifHints {
  bool valid = false;
  quint32 flags = 0, functions = 0, decorations = 0;
};
MotifHints Motif(const QWidget* window) {
  const QStringList words = XProperty(window, "_MOTIF_WM_HINTS").split(QStringLiteral(", "));
  if (words.size() != 5) return {};
  bool ok = true;
  auto word = [&](int i) { return words[i].toUInt(&ok, 16); };
  MotifHints hints{true, word(0), word(1), word(2)};
  hints.valid = ok;
  return hints;
}

// The window that a box is transient for, as the window manager reads it.
WId TransientFor(const QWidget* window) {
  const QString value = XProperty(window, "WM_TRANSIENT_FOR");
  const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("0x[0-9a-f]+")).match(value);
  return id.hasMatch() ? id.captured().toULongLong(nullptr, 16) : 0;
}

bool Minimised(const QWidget* window) {
  return XAtoms(window, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

// Managed once the window manager has said what the user may do with the window.
bool Managed(const QWidget* window) {
  return zanvel::test::WaitFor(
      [window] { return !XAtoms(window, "_NET_WM_ALLOWED_ACTIONS").isEmpty(); });
}

// The title bar of the window manager's frame, as on screen: above the window, as high as the
// frame's top edge (left, right, top, bottom in _NET_FRAME_EXTENTS).
QImage TitleBar(const QWidget* window) {
  const QStringList extents = XProperty(window, "_NET_FRAME_EXTENTS").split(QStringLiteral(", "));
  if (extents.size() != 4) return {};
  const int left = extents[0].toInt(), right = extents[1].toInt(), top = extents[2].toInt();
  const QPoint at = window->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x() - left, at.y() - top, window->width() + left + right, top)
      .toImage();
}

// The title bar once the window manager has finished drawing it: no event says so, so it is
// the picture that stays the same over three looks 50 ms apart (within the bound of a wait).
QImage SettledTitleBar(const QWidget* window) {
  QImage last = TitleBar(window);
  QElapsedTimer since;
  since.start();
  for (int same = 0; same < 3 && !since.hasExpired(zanvel::test::kWaitBoundMs);) {
    QTest::qWait(50);
    QImage now = TitleBar(window);
    same = now == last ? same + 1 : 0;
    last = std::move(now);
  }
  return last;
}

// How wide the window manager draws the window's caption: the columns of the title bar that
// change when the caption is taken away.
int CaptionWidth(QWidget* window) {
  if (TitleBar(window).isNull()) return -2;
  const QImage before = SettledTitleBar(window);
  const QString caption = window->windowTitle();
  window->setWindowTitle(QStringLiteral(" "));
  if (!zanvel::test::WaitFor([&] { return TitleBar(window) != before; })) {
    qWarning("%s", Expired("the title bar without the caption").constData());
    return -3;
  }
  const QImage without = SettledTitleBar(window);
  window->setWindowTitle(caption);
  if (!zanvel::test::WaitFor([&] { return TitleBar(window) != without; })) {
    qWarning("%s", Expired("the title bar with the caption again").constData());
    return -1;
  }
  const QImage with = SettledTitleBar(window);
  if (without.size() != with.size()) return -1;
  int left = with.width();
  int right = -1;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      if (with.pixel(x, y) != without.pixel(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return right - left + 1;
}

// Minimising the box (as its frame's button does) takes the main window with it, and
// restoring the main window brings the box back: the box is never hidden alone.
void MinimisesWithItsOwner(QWidget* box) {
  QVERIFY(!Minimised(FMain));
  // The window manager may still be busy with the box's arrival; ask again until it acts.
  constexpr int kAskAgainMs = 500;
  QElapsedTimer since;
  since.start();
  while (!Minimised(box) && !since.hasExpired(zanvel::test::kWaitBoundMs)) {
    box->windowHandle()->setWindowStates(Qt::WindowNoState);
    box->windowHandle()->showMinimized();
    (void)zanvel::test::WaitFor([box] { return Minimised(box); }, kAskAgainMs);
  }
  QVERIFY2(Minimised(box), Expired("the box to be minimised").constData());
  ZANVEL_WAIT("the main window to be minimised with the box", Minimised(FMain));
  // Restored as from a task bar: the main window is mapped again.
  since.restart();
  while ((Minimised(box) || Minimised(FMain)) && !since.hasExpired(zanvel::test::kWaitBoundMs)) {
    FMain->windowHandle()->setWindowStates(Qt::WindowMinimized);
    FMain->windowHandle()->showNormal();
    (void)zanvel::test::WaitFor([box] { return !Minimised(box) && !Minimised(FMain); },
                                kAskAgainMs);
  }
  QVERIFY2(!Minimised(FMain), Expired("the main window to be restored").constData());
  QVERIFY2(!Minimised(box), Expired("the box to be restored with the main window").constData());
  ZANVEL_WAIT_EXPOSED("the box on screen again", box);
}

constexpr quint32 kHintsFunctions = 1, kHintsDecorations = 2;
constexpr quint32 kFunctionAll = 1, kFunctionMinimise = 8, kFunctionMaximise = 16,
                  kFunctionClose = 32;
constexpr quint32 kDecorationAll = 1, kDecorationTitle = 8, kDecorationMenu = 16,
                  kDecorationMinimise = 32, kDecorationMaximise = 64;

}  // namespace

class RealWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { zanvel::test::CreateWindows(); }
  void cleanup() { zanvel::test::DestroyWindows(); }

  // Each box that opens, and the window afterwards. The integer functions show their message
  // and then push 0: the real box must leave nothing behind that the engine would take for a
  // fault of its own.
  void realBoxes_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("list");
    const QString range = QStringLiteral("数値が範囲外です");
    const int message = QMessageBox::NoIcon;
    QTest::newRow("factorial of 0") << "0 の 階乗" << range << message << QStringList{"0"};
    QTest::newRow("factorial of a negative")
        << "-3 の 階乗" << range << message << QStringList{"0"};
    QTest::newRow("factorial, no addition after")
        << "9 と 0 の 階乗 1 たす" << range << message << QStringList{"0", "9"};
    QTest::newRow("permutation r > n") << "3 と 5 の 順列" << range << message << QStringList{"0"};
    QTest::newRow("repeated permutation of 0")
        << "0 と 2 の 重複順列" << range << message << QStringList{"0"};
    QTest::newRow("combination r > n")
        << "3 と 4 の 組み合わせ" << range << message << QStringList{"0"};
    QTest::newRow("combination, other word")
        << "7 3 と 0 の 組合せ" << range << message << QStringList{"0", "7"};
    QTest::newRow("repeated combination")
        << "0 と 3 の 重複組合せ" << range << message << QStringList{"0"};
    QTest::newRow("remainder by 0") << "5 と 0 の 余り" << range << message << QStringList{"0"};
    QTest::newRow("remainder of a negative")
        << "-7 と 3 の あまり" << range << message << QStringList{"0"};
    QTest::newRow("reciprocal of 0, nothing pushed")
        << "1 0 逆数" << range << message << QStringList{"1"};
    QTest::newRow("division by zero")
        << "5 を 0 で 割る" << QStringLiteral("0 では割れません。") << message << QStringList{};
    const int error = QMessageBox::Critical;
    QTest::newRow("mean of nothing")
        << "平均" << FaultBoxText(zanvel::FpFault::InvalidOperation) << error << QStringList{};
    QTest::newRow("factorial overflows")
        << "2 1E+4 の 階乗" << FaultBoxText(zanvel::FpFault::Overflow) << error << QStringList{};
  }
  void realBoxes() {
    QFETCH(QString, sentence);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QStringList, list);
    RealBoxCloser closer;
    Type(FMain->MCalcText, sentence);
    zanvel::test::Calculate();
    QCOMPARE(closer.shown.size(), std::size_t{1});
    QCOMPARE(closer.shown[0].caption, QStringLiteral("Zanvel"));
    QCOMPARE(closer.shown[0].text, text);
    QCOMPARE(closer.shown[0].icon, icon);
    QCOMPARE(closer.shown[0].buttons, 1);
    // The box's own font draws the whole text, ASCII digits and Japanese alike: no fallback.
    QVERIFY(closer.shown[0].ownFace);
    QCOMPARE(ListRows(), list);
    QVERIFY(FMain->EAnswer->text().isEmpty());
  }

  // Qt's raster engine fills larger areas on its global thread pool, which would start a
  // thread whenever it finds none idle, up to one a processor: over a long session the
  // window's pool keeps to a few threads, all started by its first paints.
  void paintingKeepsThePoolSmall() {
    const auto pooled = [] {
      int threads = 0;
      for (const QString& task :
           QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)") {
          ++threads;
        }
      }
      return threads;
    };
    for (int i = 0; i < 300; ++i) {
      FMain->MCalcText->setPlainText(QStringLiteral("%1 1 2 3 たす").arg(i));
      zanvel::test::Calculate();
      FMain->repaint();
      QApplication::processEvents();
    }
    // Some areas were filled on the pool, so the count says something (on a machine of more
    // than four processors: on a smaller one the pool keeps to four by itself).
    const int threads = pooled();
    QVERIFY(threads > 0);
    QVERIFY2(threads <= 4, QByteArray::number(threads) + " pooled threads");
    // And they allocated from the one heap: the allocator lists each heap it made.
    char* report = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&report, &size);
    QVERIFY(stream != nullptr);
    QCOMPARE(malloc_info(0, stream), 0);
    std::fclose(stream);
    const QByteArray info(report, static_cast<qsizetype>(size));
    std::free(report);
    QVERIFY(info.contains("<heap nr=\"0\""));
    QVERIFY2(info.count("<heap nr=") == 1, info.left(2000).constData());
  }

  // No border icons asked for, a fixed size, and kept with the main window.
  void aboutBoxFrame() {
    bool checked = false;
    zanvel::test::WhenModal([&] {
      QWidget* about = zanvel::ui::FAbout;
      QVERIFY2(Managed(about), Expired("the window manager to manage the About box").constData());
      const MotifHints hints = Motif(about);
      QVERIFY(hints.valid);
      QVERIFY(hints.flags & kHintsDecorations);
      QVERIFY(hints.decorations & kDecorationTitle);
      QCOMPARE(hints.decorations &
                   (kDecorationAll | kDecorationMenu | kDecorationMinimise | kDecorationMaximise),
               0u);
      if (hints.flags & kHintsFunctions) {
        QCOMPARE(hints.functions &
                     (kFunctionAll | kFunctionMinimise | kFunctionMaximise | kFunctionClose),
                 0u);
      }
      const QStringList actions = XAtoms(about, "_NET_WM_ALLOWED_ACTIONS");
      for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
        QVERIFY2(!actions.contains(QLatin1String(action)), action);
      }
      QVERIFY(XAtoms(about, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MODAL")));
      QCOMPARE(TransientFor(about), FMain->winId());
      MinimisesWithItsOwner(about);
      checked = true;
      QTest::mouseClick(zanvel::ui::FAbout->BOK, Qt::LeftButton);
    });
    FMain->MAbout->trigger();
    QVERIFY(checked);
  }

  // Each kind of box: kept with the main window, and its caption shown whole in the frame.
  void messageBoxFrames_data() {
    QTest::addColumn<QString>("sentence");
    QTest::newRow("message") << "5 たす";
    QTest::newRow("error") << "平均";
  }
  void messageBoxFrames() {
    QFETCH(QString, sentence);
    RealBoxCloser closer;
    bool checked = false;
    closer.onBox = [&](QWidget* box) {
      QVERIFY2(Managed(box), Expired("the window manager to manage the box").constData());
      QCOMPARE(TransientFor(box), FMain->winId());
      QVERIFY(XAtoms(box, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MODAL")));
      // The caption is as wide as in a frame with room to spare.
      const int shown = CaptionWidth(box);
      QVERIFY2(shown > 0, qPrintable(QString::number(shown)));
      const QSize size = box->size();
      box->setFixedWidth(600);
      ZANVEL_WAIT("the frame to widen with the box", TitleBar(box).width() > 600);
      const int whole = CaptionWidth(box);
      box->setFixedSize(size);
      QCOMPARE(shown, whole);
      MinimisesWithItsOwner(box);
      checked = true;
    };
    Type(FMain->MCalcText, sentence);
    zanvel::test::Calculate();
    QCOMPARE(closer.shown.size(), std::size_t{1});
    QVERIFY(checked);
  }
};

ZANVEL_UI_TEST_MAIN(RealWindowTest)

#include "real_window_test.moc"
