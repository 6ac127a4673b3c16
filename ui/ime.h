// The input method switched on whenever a control receives the focus (the imOpen mode).
#pragma once

#include <QWidget>
#include <functional>

namespace zanvel::ui {

// Keep input methods enabled for the widget and switch the input method on each time the
// widget gets the keyboard focus.
void SetImeOpen(QWidget* widget);

// What switches the input method on for a widget. Tests replace it by a recorder; an empty
// opener restores the platform's.
using ImeOpener = std::function<void(QWidget*)>;
ImeOpener SetImeOpener(ImeOpener opener);

}  // namespace zanvel::ui
