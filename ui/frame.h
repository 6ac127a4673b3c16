// What the window manager is asked for about a window's frame, beyond Qt's window flags.
#pragma once

class QWidget;

namespace zanvel::ui {

// Ask for a frame with a title bar and a border only: no window menu and no minimise,
// maximise or close button, and moving as the only function. Qt's flags cannot say this on
// X11 (a title bar without buttons leaves the decorations to the window manager), so the
// request is written as the Motif hints of the created window; call it before the window is
// mapped. Does nothing on other platforms.
void RequestTitleOnlyFrame(QWidget* window);

}  // namespace zanvel::ui
