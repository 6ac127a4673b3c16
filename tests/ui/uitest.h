// What the window tests share: a test main on the program's own application object, a recorder
// in place of the modal boxes, typing as a person does, and a way to act inside a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <vector>

#include "ui/application.h"
#include "ui/boxes.h"

namespace zanvel::test {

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
};

// Whether the face that `font` resolves to first has a glyph for every character of `text`, so
// that no fallback face draws any of it. Asked of the face's character map, not of its name
// (fontconfig names a family in the language of the locale).
bool DrawnByItsOwnFace(const QString& text, const QFont& font);

// Type text into the focused widget: ASCII by key presses, "\n" by Enter, everything else as
// the commit string of the input method.
void Type(QWidget* widget, const QString& text);

// Run `action` once the next modal loop has started (for example inside QDialog::exec).
void WhenModal(std::function<void()> action);

// The rows of the main window's stack list, top first.
QStringList ListRows();

// The program's start-up steps 2 to 5 for a test: title, forms, main window shown and active.
void CreateWindows();
void DestroyWindows();

}  // namespace zanvel::test

// A test main on the program's own application object, whose error box reports handler faults.
#define ZANVEL_UI_TEST_MAIN(TestClass)                \
  int main(int argc, char** argv) {                   \
    zanvel::ui::TApplication application(argc, argv); \
    application.Title = QStringLiteral("Zanvel");     \
    TestClass test;                                   \
    return QTest::qExec(&test, argc, argv);           \
  }
