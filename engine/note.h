// The note that names a line's unread and misread text with what to write instead: written
// under a line of zanvel-calc's interactive mode, and said at the caret in the window.
#pragma once

#include <string>
#include <vector>

namespace zanvel {

// One warning of a note (UTF-8), in the order of the text.
struct NotePart {
  std::string text;    // what is wrong: 「読めない文字」, or a misread sentence's warning
  std::string quoted;  // the text it is about, quoted as the caller shows text
  std::string hint;    // what to write instead; may be empty
};

// The first four parts, each 「TEXT QUOTED (HINT)」 (a text said once for the parts right behind
// it that have the same one), separated by ", "; then 「ほか N か所」 for the N left out. Empty
// for no parts.
std::string WarningNote(const std::vector<NotePart>& parts);

}  // namespace zanvel
