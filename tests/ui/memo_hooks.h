// What the input box's tests look at inside it.
#pragma once

#include <functional>

#include "ui/memo.h"

namespace zanvel::ui {

struct MemoTestHooks {
  static bool TakingAside(const TMemo& memo) { return memo.takingAside_; }
  static bool NoticeShown(const TMemo& memo) { return memo.noticeShown_; }
  // Run on the thread of a text taken aside, before the text is taken.
  static void SetAsideHook(std::function<void()> hook) { TMemo::asideHook_ = std::move(hook); }
  static qsizetype UndoSteps(const TMemo& memo) {
    return static_cast<qsizetype>(memo.undo_.size());
  }
};

}  // namespace zanvel::ui
