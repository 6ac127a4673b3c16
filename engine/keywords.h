// The keyword vocabulary: 82 operation words, for help texts and traces.
#pragma once

#include <string_view>

namespace zanvel {

using OperationCode = int;  // 0 to 82; 0 does nothing
inline constexpr OperationCode kKeywordCount = 82;

// The keyword of code i as it stands in the source, in UTF-8 (for help texts and tests).
std::string_view KeywordUtf8(OperationCode code);

// What operation code i does, in English ("addition", "inverse sine"), for traces.
std::string_view OperationName(OperationCode code);

// Build the keyword lookup now rather than at its first use (the window does it as it is
// created). Never needed for correctness; doing it again does nothing.
void FillKeywordTable();

}  // namespace zanvel
