// Modal boxes through QMessageBox, behind a replaceable presenter.
#include "ui/boxes.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <map>
#include <utility>

#include "ui/application.h"
#include "ui/controls.h"

namespace zanvel::ui {

namespace {

// The buttons' standard icons, made once for each style and kept with the application. The
// style makes a new icon for each box it builds, and the toolkit keeps every new icon's drawn
// pixmaps in its pixmap cache under that icon's own key: each box used to leave some 2 kB
// there for good.
class SharedButtonIcons : public QObject {
 public:
  using QObject::QObject;
  static void Apply(QMessageBox& box) {
    static QPointer<SharedButtonIcons> shared;
    if (shared == nullptr) shared = new SharedButtonIcons(qApp);
    for (QAbstractButton* button : box.buttons()) {
      if (button->icon().isNull() || box.standardButton(button) != QMessageBox::Ok) continue;
      const QStyle* style = button->style();
      QIcon& icon = shared->ok_[style];
      if (icon.isNull()) icon = style->standardIcon(QStyle::SP_DialogOkButton, nullptr, button);
      button->setIcon(icon);
    }
  }

 private:
  std::map<const QStyle*, QIcon> ok_;
};

BoxPresenter& CurrentPresenter() {
  static BoxPresenter presenter;
  return presenter;
}

void PresentModal(const BoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (request.kind == BoxKind::Error) icon = QMessageBox::Critical;
  if (request.kind == BoxKind::Viewer) icon = QMessageBox::Warning;
  // Owned by a window of the program, even when the program is not active, so that the window
  // manager keeps the box with it and never minimises the box alone.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  if (owner == nullptr && Application() != nullptr) owner = Application()->MainForm();
  QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok, owner);
  SharedButtonIcons::Apply(box);
  box.setTextFormat(Qt::PlainText);
  // The window's Japanese font draws the whole text, ASCII digits included, in one face.
  box.setFont(WindowFont());
  // Wide enough that a window manager's title bar, with its icon and buttons, shows the whole
  // caption: a row under the box's own rows that is never narrower than that.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont title = box.font();
    title.setBold(true);
    constexpr int kTitleBarButtons = 4;  // a window icon, minimise, maximise, close
    constexpr int kButtonRoom = 28;
    const int width =
        QFontMetrics(title).horizontalAdvance(request.caption) * 2 + kTitleBarButtons * kButtonRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // An ordinary pointer over the box, also while the window shows that it is calculating.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
}

QString ApplicationTitle() {
  TApplication* application = Application();
  return application != nullptr ? application->Title : QString();
}

}  // namespace

void ShowBox(const BoxRequest& request) {
  // A calculation's message comes through here from the run's own thread, which keeps its
  // floating-point environment itself (ReportFailure): nothing to keep on this one.
  if (CurrentPresenter()) {
    CurrentPresenter()(request);
  } else {
    PresentModal(request);
  }
}

void ShowMessageBox(const QString& text) {
  ShowBox({BoxKind::Message, ApplicationTitle(), text});
}

void ShowErrorBox(const QString& text) {
  ShowBox({BoxKind::Error, ApplicationTitle(), text});
}

BoxPresenter SetBoxPresenter(BoxPresenter presenter) {
  return std::exchange(CurrentPresenter(), std::move(presenter));
}

}  // namespace zanvel::ui
