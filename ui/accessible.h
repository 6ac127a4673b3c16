// What assistive technology and keyboard users get beyond the toolkit's defaults.
#pragma once

class QWidget;

namespace zanvel::ui {

// Plain widgets that are windows of their own (the main window, the help viewer) are exposed
// as frames, the role screen readers expect of a top-level window; the toolkit would call them
// fillers. Install once, before the first window is made.
void InstallAccessibleFactory();

// The window draws the keyboard focus wherever it is, also where a click or the program put
// it, not only after a Tab: the style shows it only after a key moved it, and forgets that at
// every showing.
void ShowFocusAlways(QWidget* window);

}  // namespace zanvel::ui
