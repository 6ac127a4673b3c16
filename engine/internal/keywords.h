// The keyword lookup's single steps: for the engine's own sources and its tests.
#pragma once

#include <string_view>

#include "engine/keywords.h"

namespace zanvel {

// The keyword of code i in CP932 (entry 0 is empty), as made when the engine was built.
std::string_view KeywordCp932(OperationCode code);

// The code of the first entry, 1 to 82 in ascending order, that the text starts with; 0 when
// none does. Looks only at the entries that begin with the text's first two bytes.
OperationCode FindKeyword(std::string_view text);

// False when no keyword begins with the text's first two bytes (or its first byte, or the
// text has fewer than two bytes): then FindKeyword gives 0. Asked of every dropped character:
// an ASCII byte is answered at once, any other by one or two table look-ups.
bool MayStartKeyword(std::string_view text);

// Find, remove and perform the keyword at the front of the text. `code` is the code matched
// (set before the operation runs, so also when it raises a fault), or 0 when no keyword
// starts the text: then nothing is removed and the result is false.
bool MatchKeyword(std::string_view& text, OperationCode& code);

// Perform one operation on the value stack.
void ExecuteOperation(OperationCode code);

// Test hook: FindKeyword's answer by comparing every entry in turn, the reference for tests.
OperationCode FindKeywordByScan(std::string_view text);

}  // namespace zanvel
