// The input box as assistive technology reads and edits it: an editable text with a caret, a
// selection and the text around any offset, as the stock plain-text box offers it.
#pragma once

namespace zanvel::ui {

class TMemo;

// Makes the interface the one for every input box; done once, by the first box.
void InstallMemoAccessible();

// Tells assistive technology that the input method's composition in `memo` has ended: the line
// of the caret as updated, as the stock box tells it. The commit's own insertion can reach a
// screen reader before the key that ended the composition, and Orca leaves such an insertion
// unspoken; an input method clears the composition after committing, and the line told then
// is read as text that key brought.
void AnnounceCompositionEnded(TMemo* memo);

}  // namespace zanvel::ui
