// The keyword vocabulary: 82 operation words, their dispatch and ExecuteOperation.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zanvel {

using OperationCode = int;  // 0 to 82; 0 does nothing
inline constexpr OperationCode kKeywordCount = 82;

// Entry i is the CP932 keyword of operation code i (entry 0 is unused and empty).
extern std::array<std::string, kKeywordCount + 1> KeywordTable;

// The keyword of code i as it stands in the source, in UTF-8 (for help texts and tests).
std::string_view KeywordUtf8(OperationCode code);

// What operation code i does, in English ("addition", "inverse sine"), for traces.
std::string_view OperationName(OperationCode code);

// Store the 82 keywords at their codes, in CP932. Done once by whoever owns the engine.
void FillKeywordTable();

// The code of the first entry, 1 to 82 in ascending order, that the text starts with; 0 when
// none does. Looks only at the entries that begin with the text's first two bytes.
OperationCode FindKeyword(std::string_view text);

// False when no keyword begins with the text's first two bytes (or its first byte, or the
// text has fewer than two bytes): then FindKeyword gives 0. One or two table look-ups.
bool MayStartKeyword(std::string_view text);

// The same answer by comparing every entry in turn; kept as the reference for tests.
OperationCode FindKeywordByScan(std::string_view text);

// Find, remove and perform the keyword at the front of the text; false (nothing removed)
// when no keyword starts it.
bool MatchKeyword(std::string_view& text);

// Perform one operation on the value stack.
void ExecuteOperation(OperationCode code);

}  // namespace zanvel
