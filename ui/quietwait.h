// How long work run aside from the window's thread (a calculation, a long paste) is waited for
// before the window serves its events again and shows that it is busy: work this short costs
// no repaint and no handler in between, and the window is never held up for a time a user
// would notice.
#pragma once

#include <chrono>

namespace zanvel::ui {

inline constexpr std::chrono::milliseconds kQuietWait{50};

}  // namespace zanvel::ui
