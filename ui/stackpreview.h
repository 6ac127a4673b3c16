// The stack as it stands after a number or a word of the input box, for the box's tooltip: a
// run of the text up to there, bounded in time, with its messages kept from any box and the
// engine's stack and ErrorFlag put back afterwards. It runs on the caller's thread, which must
// own the engine's state (no calculation going).
#pragma once

#include <QString>
#include <chrono>
#include <cstddef>

namespace zanvel::ui {

// How long the run may take before it is stopped: short enough for the pointer to wait.
inline constexpr std::chrono::milliseconds kStackPreviewBound{80};
// How many values are named, from the top.
inline constexpr std::size_t kStackPreviewValues = 5;
// The deepest stack that is saved and put back around the run, and the longest text it takes:
// more would take a good part of the bound before and after the run, outside its stop. Those
// get the line of a run that took too long.
inline constexpr std::size_t kStackPreviewDeepest = 1'000'000;
inline constexpr qsizetype kStackPreviewLongest = 4'000'000;

// `text` is the box's text (lines joined by "\n"); the run takes [0, end) with the line breaks
// dropped, as a calculation joins the lines. One line: 「スタック [4 3]」 (top first, then
// 「ほか N 個」), the message or the floating-point fault that would stop the run there, or
// that the run took too long.
QString StackAfter(const QString& text, qsizetype end,
                   std::chrono::milliseconds bound = kStackPreviewBound);

}  // namespace zanvel::ui
