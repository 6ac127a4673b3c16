// Window test support.
#include "tests/ui/uitest.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QTimer>

#include "ui/ABOUT.h"
#include "ui/MAIN.h"

namespace zanvel::test {

BoxRecorder::BoxRecorder() {
  previous_ = ui::SetBoxPresenter([this](const ui::BoxRequest& request) {
    boxes.push_back(request);
    if (onBox) onBox(request);
  });
}

BoxRecorder::~BoxRecorder() {
  ui::SetBoxPresenter(std::move(previous_));
}

QStringList BoxRecorder::Texts(ui::BoxKind kind) const {
  QStringList texts;
  for (const ui::BoxRequest& box : boxes) {
    if (box.kind == kind) texts << box.text;
  }
  return texts;
}

void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c == QChar('\n')) {
      QTest::keyClick(widget, Qt::Key_Return);
    } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(widget, &commit);
    }
  }
}

void WhenModal(std::function<void()> action) {
  QTimer::singleShot(0, qApp, [action = std::move(action)] {
    // The modal widget is up once the nested loop runs; wait until it has the input.
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(QTest::qWaitForWindowActive(modal));
    action();
    // A failed check inside `action` must not leave the loop waiting for a click.
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
      dialog->done(QDialog::Rejected);
    }
  });
}

void CreateWindows() {
  ui::TApplication* application = ui::Application();
  application->Title = QStringLiteral("Zanvel");
  application->CreateForm(ui::FMain);
  application->CreateForm(ui::FAbout);
  ui::FMain->show();
  ui::FMain->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(ui::FMain));
}

void DestroyWindows() {
  ui::Application()->DestroyForms();
}

}  // namespace zanvel::test
