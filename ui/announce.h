// Short spoken messages for screen readers: what a window says without moving the keyboard
// focus (an answer, that a calculation is running, that the window was cleared).
#pragma once

#include <QString>

class QAccessibleInterface;
class QWidget;

namespace zanvel::ui {

// Say `text` to assistive technology at once, wherever the focus is in `window`. The window
// gets a status line of its own for it, seen only by assistive technology: a notification in
// it is raised with the text, which a screen reader speaks as it comes (Orca speaks a
// notification of a status bar without a role name), and the status line keeps the text, so
// the screen reader's status-bar command reads it again. Nothing on the screen changes.
void Announce(QWidget* window, const QString& text);

// The last text announced in `window`; empty before the first.
QString LastAnnouncement(const QWidget* window);

// The status line of `window` as assistive technology sees it, a child of the window after its
// controls; null until the first announcement. For the window's accessible interface.
QAccessibleInterface* AnnouncementLine(const QWidget* window);

}  // namespace zanvel::ui
