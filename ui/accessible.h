// What assistive technology and keyboard users get beyond the toolkit's defaults.
#pragma once

class QLabel;
class QLineEdit;
class QListView;
class QTextBrowser;
class QWidget;

namespace zanvel::ui {

// Plain widgets that are windows of their own (the main window, the help viewer) are exposed
// as frames, the role screen readers expect of a top-level window; the toolkit would call them
// fillers. Install once, before the first window is made.
void InstallAccessibleFactory();

// A read-only line edit reported as read-only text, and not as editable as well (the toolkit
// reports both); its text can still be read, selected and copied.
void ExposeAsReadOnlyText(QLineEdit* edit);

// A line of text that a screen reader reads as part of its dialog's description (see
// DescribeDialog) rather than on its own: reported as a paragraph. A screen reader reads a
// dialog's unlabelled labels only when they have three space-separated words, which a Japanese
// sentence does not have, and then leaves out the dialog's description.
void ExposeAsParagraph(QLabel* label);

// A read-only rich text (the help body) exposed as a document with a caret, which a screen
// reader reads line by line, as a whole from the caret on (Say All) and at a selected link;
// the toolkit exposes it as a label.
void ExposeAsDocument(QTextBrowser* browser);

// The rows of a list report the keyboard focus only while the list has it: the row that was
// current when the focus left is current again when it comes back.
void KeepRowFocusWithTheList(QListView* list);

// The window draws the keyboard focus wherever it is, also where a click or the program put
// it, not only after a Tab: the style shows it only after a key moved it, and forgets that at
// every showing.
void ShowFocusAlways(QWidget* window);

}  // namespace zanvel::ui
