// What the window manager is asked for about a window's frame, beyond Qt's window flags.
#pragma once

class QWidget;
class QWindow;

namespace zanvel::ui {

// Ask for a frame with a title bar and a border only: no window menu and no minimise,
// maximise or close button, and moving as the only function. Qt's flags cannot say this on
// X11 (a title bar without buttons leaves the decorations to the window manager), so the
// request is written as the Motif hints of the created window; call it before the window is
// mapped. Does nothing on other platforms.
void RequestTitleOnlyFrame(QWidget* window);

// Name the window's class on X11 (WM_CLASS) after the desktop entry, so that a dock or task
// bar finds the entry (and its icon and name) for the window: the instance is the program's
// name, the class the desktop file name. Qt takes the class from the application name, which
// also names the program on the accessibility bus, so it stays "zanvel". Call it after the
// platform window is created and before it is mapped. Does nothing on other platforms (on
// Wayland the desktop file name is the window's app id).
void NameWindowClass(QWindow* window);

}  // namespace zanvel::ui
