// Window test support.
#include "tests/ui/uitest.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QTimer>
#include <QWindow>

#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/controls.h"

namespace zanvel::test {

namespace {

// One list shared by the whole program, because the accessibility update handler is a plain
// function pointer and cannot carry a recorder. Recorders alive at the same time would see the
// same events, and destroying or clearing one empties the list for the other.
std::vector<AccessibleEvent> recordedEvents;

// Copies out what the tests need, as the event belongs to its sender and need not outlive this
// call. Event types without text or a position keep the empty text and -1.
void RecordAccessibleEvent(QAccessibleEvent* event) {
  AccessibleEvent recorded{event->type(), event->object(), {}, -1};
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
      recorded.text = insert->textInserted();
      recorded.position = insert->changePosition();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
      recorded.text = remove->textRemoved();
      recorded.position = remove->changePosition();
      break;
    }
    // Only the new half of a replacement is kept: "ab" replaced by "cd" at position 3 is recorded
    // as "cd" at 3.
    case QAccessible::TextUpdated: {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      recorded.text = update->textInserted();
      recorded.position = update->changePosition();
      break;
    }
    case QAccessible::TextCaretMoved:
      recorded.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    default:
      break;
  }
  recordedEvents.push_back(recorded);
}

}  // namespace

// The handler found here is kept for the destructor and is not called meanwhile, so events reach
// this recorder alone.
AccessibleEventRecorder::AccessibleEventRecorder()
    : previous_(QAccessible::installUpdateHandler(&RecordAccessibleEvent)) {}

// Puts back the handler that the constructor found, so nested recorders must end in the reverse
// order of their creation.
AccessibleEventRecorder::~AccessibleEventRecorder() {
  QAccessible::installUpdateHandler(previous_);
  recordedEvents.clear();
}

// Matches by address alone and returns copies in order of arrival, which stay usable after
// Clear().
std::vector<AccessibleEvent> AccessibleEventRecorder::Of(const QObject* object) const {
  std::vector<AccessibleEvent> found;
  for (const AccessibleEvent& event : recordedEvents)
    if (event.object == object) found.push_back(event);
  return found;
}

std::vector<AccessibleEvent> AccessibleEventRecorder::Of(QAccessible::Event type) const {
  std::vector<AccessibleEvent> found;
  for (const AccessibleEvent& event : recordedEvents)
    if (event.type == type) found.push_back(event);
  return found;
}

QStringList AccessibleEventRecorder::TextsOf(const QObject* object) const {
  QStringList texts;
  for (const AccessibleEvent& event : Of(object)) {
    if (event.type == QAccessible::TextUpdated || event.type == QAccessible::TextInserted)
      texts << event.text;
  }
  return texts;
}

void AccessibleEventRecorder::Clear() {
  recordedEvents.clear();
}

// Events are processed while waiting, so timers and queued calls can make the condition true. The
// result is false once the bound passes.
bool WaitFor(const std::function<bool()>& condition, int boundMs) {
  return QTest::qWaitFor(condition, boundMs);
}

// Names kWaitBoundMs in whole seconds, whatever bound the wait itself was given.
QByteArray Expired(const char* what) {
  return QByteArray("waited ") + QByteArray::number(kWaitBoundMs / 1000) + " s for " + what;
}

// Returns at once; the condition is looked at only when an event loop runs later. Either the
// action runs, once, or the failure is recorded and onExpiry runs.
void When(const char* what, std::function<bool()> condition, std::function<void()> action,
          std::function<void()> onExpiry) {
  // Polled rather than waited for: the condition may come true inside a loop that this wait
  // would nest under (a modal box, or a calculation that hands its messages over from its
  // thread). Owned by the main window, so that a poll left by a failed test ends with it.
  QObject* owner = ui::FMain != nullptr ? static_cast<QObject*>(ui::FMain) : qApp;
  auto* poll = new QTimer(owner);
  poll->setInterval(5);
  QElapsedTimer since;
  since.start();
  QObject::connect(poll, &QTimer::timeout, poll,
                   [poll, since, what = QByteArray(what), condition = std::move(condition),
                    action = std::move(action), onExpiry = std::move(onExpiry)] {
                     if (condition()) {
                       // Stopped before the action, which may run an event loop of its own:
                       // another tick there would run the action again. The deletion is deferred
                       // because this code is running from the timer's own signal.
                       poll->stop();
                       poll->deleteLater();
                       action();
                     } else if (since.hasExpired(kWaitBoundMs)) {
                       poll->stop();
                       poll->deleteLater();
                       // qFail records the failure but does not leave the function, so onExpiry
                       // can still release a loop that blocks the test.
                       QTest::qFail(Expired(what.constData()).constData(), __FILE__, __LINE__);
                       if (onExpiry) onExpiry();
                     }
                   });
  poll->start();
}

namespace {

// Close the modal window that a check left open, so that the loop waiting for it ends.
void CloseModal() {
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    dialog->done(QDialog::Rejected);
  }
}

}  // namespace

BoxRecorder::BoxRecorder() {
  // The presenter captures this recorder's address, so it must be replaced before the recorder
  // goes. Each request is stored before onBox runs, so the callback already finds it last in the
  // list.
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

RealBoxCloser::RealBoxCloser() : timer_(startTimer(10)) {}

RealBoxCloser::~RealBoxCloser() {
  killTimer(timer_);
}

void RealBoxCloser::timerEvent(QTimerEvent*) {
  // Timers run inside the box's own modal loop as well.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // A box is marked once handled: the next box may well be built at the same address.
  if (box == nullptr || box->property("closerSeen").toBool() || !box->isVisible()) {
    // Each box gets its own full bound: time spent on an earlier one does not count.
    waiting_.invalidate();
    return;
  }
  if (box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
    if (!waiting_.isValid()) {
      waiting_.start();
    } else if (waiting_.hasExpired(kWaitBoundMs)) {
      // Marked on failure too, so that later ticks do not report the same box again.
      box->setProperty("closerSeen", true);
      QTest::qFail(Expired("the message box to be on screen").constData(), __FILE__, __LINE__);
      box->done(QMessageBox::Rejected);
    }
    return;
  }
  waiting_.invalidate();
  // Marked before onBox, which may wait in an event loop: this timer ticks there too and would
  // otherwise record and close the box a second time.
  box->setProperty("closerSeen", true);
  // Qt's own object name for the label with the box's text. Without that label the face counts as
  // not its own.
  const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  shown.push_back({box->windowTitle(), box->text(), box->icon(),
                   static_cast<int>(box->buttons().size()),
                   label != nullptr && DrawnByItsOwnFace(label->text(), label->font())});
  // The box is used again below, so the callback must leave it alive.
  if (onBox) onBox(box);
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    QTest::mouseClick(ok, Qt::LeftButton);
  } else {
    box->done(QMessageBox::Rejected);
  }
}

// Goes by whole code points, so a surrogate pair is looked up as one character. Control characters
// such as line breaks need no glyph, and empty text passes.
bool DrawnByItsOwnFace(const QString& text, const QFont& font) {
  const QRawFont face = QRawFont::fromFont(font);
  if (!face.isValid()) return false;
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x20 && !face.supportsCharacter(c)) return false;
  }
  return true;
}

// Printable ASCII goes in as key clicks, the rest as input method commits, one UTF-16 unit each:
// "3 と" makes two clicks and one commit.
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

QPalette DarkHighContrastPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0, 0, 0));
  dark.setColor(QPalette::WindowText, QColor(255, 255, 0));
  dark.setColor(QPalette::Base, QColor(16, 16, 64));
  dark.setColor(QPalette::Text, QColor(255, 255, 255));
  dark.setColor(QPalette::Button, QColor(0, 48, 0));
  dark.setColor(QPalette::ButtonText, QColor(255, 255, 255));
  return dark;
}

// Call it before opening the window, since a modal loop does not return to the test until the
// window closes.
void WhenModal(std::function<void()> action) {
  When(
      "a modal window to open and be active",
      [] {
        QWidget* modal = QApplication::activeModalWidget();
        // A box owned by another window counts as active with its owner; wait for the box.
        return modal != nullptr && QApplication::activeWindow() == modal && modal->isVisible();
      },
      [action = std::move(action)] {
        // The action may close and destroy the window; the guarded pointer is then null and the
        // check below is skipped.
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        action();
        // A failed check inside `action` must not leave the loop waiting for a click.
        if (auto* dialog = qobject_cast<QDialog*>(modal.data());
            dialog != nullptr && dialog->isVisible()) {
          dialog->done(QDialog::Rejected);
        }
      },
      CloseModal);
}

// Without `press` the calculate button is clicked. A failed wait returns only from this helper, so
// the calling test carries on with the failure recorded.
void Calculate(const std::function<void()>& press) {
  if (press) {
    press();
  } else {
    QTest::mouseClick(ui::FMain->BCalc, Qt::LeftButton);
  }
  QVERIFY2(WaitFor([] { return !ui::FMain->Calculating(); }),
           Expired("the calculation to end").constData());
}

void TextIn(ui::TMemo* box) {
  QVERIFY2(WaitFor([box] { return !box->isTakingAside(); }),
           Expired("the text taken aside to be in").constData());
}

// Read from the model, so rows scrolled out of view count as well.
QStringList ListRows() {
  QStringList rows;
  const QAbstractItemModel* model = ui::FMain->LBStack->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    rows << model->index(row, 0).data().toString();
  }
  return rows;
}

// Returns after waiting for the main window to be active, so that a test's first keys and focus
// changes find it ready.
void CreateWindows() {
  ui::TApplication* application = ui::Application();
  application->Title = QStringLiteral("Zanvel");
  application->CreateForm(ui::FMain);
  application->CreateForm(ui::FAbout);
  ui::FMain->show();
  ui::FMain->activateWindow();
  ZANVEL_WAIT_ACTIVE("the main window to be active", ui::FMain);
}

void DestroyWindows() {
  ui::Application()->DestroyForms();
}

}  // namespace zanvel::test
