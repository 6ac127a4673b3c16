// The input box as assistive technology reads and edits it: an editable text with a caret, a
// selection and the text around any offset, as the stock plain-text box offers it.
#pragma once

namespace zanvel::ui {

// Makes the interface the one for every input box; done once, by the first box.
void InstallMemoAccessible();

}  // namespace zanvel::ui
