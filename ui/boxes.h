// Modal boxes: the message box of ShowMessage, the standard error box, and the help viewer's
// own box. Each returns when the user has closed it. Tests replace the presenter by a recorder
// so that nothing waits for a click.
#pragma once

#include <QString>
#include <functional>

namespace zanvel::ui {

enum class BoxKind {
  Message,  // an engine message: text and an OK button
  Error,    // the error box for an exception that ended an event handler
  Viewer,   // a box of the help viewer's own
};

struct BoxRequest {
  BoxKind kind;
  QString caption;
  QString text;
};

using BoxPresenter = std::function<void(const BoxRequest&)>;

// Show a box through the current presenter.
void ShowBox(const BoxRequest& request);

// The message box and the error box, captioned with the application title.
void ShowMessageBox(const QString& text);
void ShowErrorBox(const QString& text);

// Install a presenter and return the one it replaces; an empty presenter means the real
// modal boxes.
BoxPresenter SetBoxPresenter(BoxPresenter presenter);

}  // namespace zanvel::ui
