// The note of unread and misread text.
#include "engine/note.h"

namespace zanvel {

std::string WarningNote(const std::vector<NotePart>& parts) {
  // Few enough to be read, or heard, in one go.
  constexpr std::size_t kShown = 4;
  std::string note;
  const std::string* last = nullptr;  // the text of the part before
  for (std::size_t i = 0; i < parts.size() && i < kShown; ++i) {
    const NotePart& p = parts[i];
    if (i > 0) note += ", ";
    if (last == nullptr || p.text != *last) note += p.text + " ";
    note += p.quoted;
    if (!p.hint.empty()) note += " (" + p.hint + ")";
    last = &p.text;
  }
  if (parts.size() > kShown) note += " ほか " + std::to_string(parts.size() - kShown) + " か所";
  return note;
}

}  // namespace zanvel
