// Modal boxes through QMessageBox, behind a replaceable presenter.
#include "ui/boxes.h"

#include <QMessageBox>
#include <utility>

#include "ui/application.h"

namespace zanvel::ui {

namespace {

BoxPresenter& CurrentPresenter() {
  static BoxPresenter presenter;
  return presenter;
}

void PresentModal(const BoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (request.kind == BoxKind::Error) icon = QMessageBox::Critical;
  if (request.kind == BoxKind::Viewer) icon = QMessageBox::Warning;
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString ApplicationTitle() {
  TApplication* application = Application();
  return application != nullptr ? application->Title : QString();
}

}  // namespace

void ShowBox(const BoxRequest& request) {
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
