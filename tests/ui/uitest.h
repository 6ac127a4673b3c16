// What the window tests share: a test main on the program's own application object, a recorder
// in place of the modal boxes, typing as a person does, a way to act inside a modal loop, and a
// recorder of accessibility events.
#pragma once

#include <QAccessible>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <vector>

#include "ui/application.h"
#include "ui/boxes.h"
#include "ui/memo.h"

namespace zanvel::test {

// Every wait of the window tests ends when what it waits for has happened, as the events are
// served, or after this bound: generous, for a machine busy with other builds.
inline constexpr int kWaitBoundMs = 30000;

// Serve events until `condition` holds; false when the bound passed first.
bool WaitFor(const std::function<bool()>& condition, int boundMs = kWaitBoundMs);

// What an expired wait reports: "waited 30 s for WHAT".
QByteArray Expired(const char* what);

// Run `action` once `condition` holds, checked as the events are served, also inside a modal
// loop or a calculation that serves them; when the bound passes first, the test fails naming
// `what` and `onExpiry` runs (to end the loop that waits, say).
void When(const char* what, std::function<bool()> condition, std::function<void()> action,
          std::function<void()> onExpiry = {});

// Records every box instead of showing it. `onBox`, when set, runs at the moment a box would
// show, so a test can look at the window as the user would see it then.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<ui::BoxRequest> boxes;
  std::function<void(const ui::BoxRequest&)> onBox;

  // The texts of the boxes of one kind, in order.
  QStringList Texts(ui::BoxKind kind) const;

 private:
  ui::BoxPresenter previous_;
};

// Lets the real message boxes open and closes each with its OK button once it is on screen,
// recording what it showed. Boxes that open while one is up (nested) are handled too.
class RealBoxCloser : public QObject {
 public:
  struct Shown {
    QString caption;
    QString text;
    int icon;     // QMessageBox::Icon
    int buttons;  // how many buttons it had
    // Whether the face that the text's font resolves to draws the whole text itself, with no
    // fallback to another face.
    bool ownFace;
  };

  RealBoxCloser();
  ~RealBoxCloser() override;

  std::vector<Shown> shown;
  // Runs while the box is up, before it is closed.
  std::function<void(QWidget* box)> onBox;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  int timer_;
  QElapsedTimer waiting_;  // since a box showed that is not on screen yet
};

// Whether the face that `font` resolves to first has a glyph for every character of `text`, so
// that no fallback face draws any of it. Asked of the face's character map, not of its name
// (fontconfig names a family in the language of the locale).
bool DrawnByItsOwnFace(const QString& text, const QFont& font);

// Type text into the focused widget: ASCII by key presses, "\n" by Enter, everything else as
// the commit string of the input method.
void Type(QWidget* widget, const QString& text);

// Run `action` once the next modal loop has started (for example inside QDialog::exec) and
// its window is active; when the bound passes first, the test fails and the modal window, if
// one is open, is closed.
void WhenModal(std::function<void()> action);

// A dark high-contrast palette as a desktop theme sets it: its own window, base, text and
// button colours, the rest (the link colours among them) left at the defaults.
QPalette DarkHighContrastPalette();

// The rows of the main window's stack list, top first.
QStringList ListRows();

// Press 計算 and serve events until its calculation has ended: the press starts the run aside
// and returns (at once for a run longer than a moment, or one that shows a message); the
// test fails when the bound passes first. `press`: how it is pressed, by the mouse when none.
void Calculate(const std::function<void()>& press = {});

// Serve events until the box's text is in: a long text is taken aside and comes in through the
// event loop; the test fails when the bound passes first.
void TextIn(ui::TMemo* box);

// One accessibility event as an assistive technology would receive it.
struct AccessibleEvent {
  QAccessible::Event type;
  QPointer<QObject> object;
  QString text;       // inserted, removed or new text of a text or value change
  int position = -1;  // where a text change happened, or the caret after it moved
};

// Records every accessibility event while it lives.
class AccessibleEventRecorder {
 public:
  AccessibleEventRecorder();
  ~AccessibleEventRecorder();
  AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
  AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

  // The events of `object`, in order.
  std::vector<AccessibleEvent> Of(const QObject* object) const;
  // The events of one type, in order.
  std::vector<AccessibleEvent> Of(QAccessible::Event type) const;
  // Text inserted into `object` by its text events, in order.
  QStringList TextsOf(const QObject* object) const;
  void Clear();

 private:
  QAccessible::UpdateHandler previous_;
};

// The program's start-up steps 2 to 5 for a test: title, forms, main window shown and active.
void CreateWindows();
void DestroyWindows();

}  // namespace zanvel::test

// Wait for `condition` (see WaitFor); when the bound expires the test fails naming `what`.
#define ZANVEL_WAIT(what, condition)                                                        \
  QVERIFY2(::zanvel::test::WaitFor([&]() -> bool { return static_cast<bool>(condition); }), \
           ::zanvel::test::Expired(what).constData())

// Wait until `actual` equals `expected`, then compare them: an expired wait names what it
// waited for, and the comparison shows both values.
#define ZANVEL_WAIT_COMPARE(what, actual, expected)                                   \
  do {                                                                                \
    if (!::zanvel::test::WaitFor([&]() -> bool { return (actual) == (expected); })) { \
      qWarning("%s", ::zanvel::test::Expired(what).constData());                      \
    }                                                                                 \
    QCOMPARE(actual, expected);                                                       \
  } while (false)

// Wait for a window to be active (or exposed), as Qt's own waits do, within the bound.
#define ZANVEL_WAIT_ACTIVE(what, widget)                                      \
  QVERIFY2(QTest::qWaitForWindowActive(widget, ::zanvel::test::kWaitBoundMs), \
           ::zanvel::test::Expired(what).constData())
#define ZANVEL_WAIT_EXPOSED(what, widget)                                      \
  QVERIFY2(QTest::qWaitForWindowExposed(widget, ::zanvel::test::kWaitBoundMs), \
           ::zanvel::test::Expired(what).constData())

// A test main on the program's own application object, whose error box reports handler faults.
#define ZANVEL_UI_TEST_MAIN(TestClass)                \
  int main(int argc, char** argv) {                   \
    zanvel::ui::TApplication application(argc, argv); \
    application.Title = QStringLiteral("Zanvel");     \
    TestClass test;                                   \
    return QTest::qExec(&test, argc, argv);           \
  }
