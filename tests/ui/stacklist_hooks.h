// What the window's tests read of the stack list's inner state; not part of its interface.
#pragma once

#include <cstddef>

#include "ui/stacklist.h"

namespace zanvel::ui {

struct StackListTestHooks {
  // How many row texts have been formatted since the last change of the rows.
  static std::size_t FormattedRows(const TStackListModel& model) { return model.formatted_; }
};

}  // namespace zanvel::ui
