// The reading aid attached to the input box: the box's colours as it shows its text, the
// tooltip over what the pointer rests on, the mark where a run stopped, and the hints for
// unread text said to a screen reader after a pause in typing.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>

#include "ui/textreading.h"

class QWidget;

namespace zanvel::ui {

class TMemo;

class TBoxReadingAid : public QObject {
  Q_OBJECT

 public:
  // How long typing has to pause before the hints of the caret's line are said.
  static constexpr int kPauseMs = 1200;
  // How far on either side of the caret, within its line, unread text is named then.
  static constexpr qsizetype kNear = 256;

  // Attached to the box for the box's life; `window` is where the hints are said.
  TBoxReadingAid(TMemo* box, QWidget* window);

  // On from the start; off, the box shows its text plain and says nothing (for measuring the
  // aid's cost side by side).
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // A run of the box's text starts; it ended with a message or a floating-point fault after
  // taking `consumed` bytes of the joined CP932 text: the number or word at which it stopped
  // is marked until the text changes (not when the text changed during the run).
  void RunStarted();
  void RunFailed(std::size_t consumed);

  TTextReading& Aid() { return aid_; }

  // Whether a calculation is going: the engine's state is its run's then, and the tooltip over
  // a number or a word names the stack after it only when none is.
  void SetCalculating(std::function<bool()> calculating) { calculating_ = std::move(calculating); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TextChanged();
  void SayHints();

  TMemo* box_;
  QWidget* viewport_;  // the box's, which it keeps for its life
  QWidget* window_;
  TTextReading aid_;
  QTimer pause_;
  bool enabled_ = true;
  std::function<bool()> calculating_;
  // The stack line last named, for the text's revision and the end of the span it was over.
  QString stackLine_;
  quint64 stackRevision_ = ~quint64{0};
  qsizetype stackEnd_ = -1;
  quint64 revision_ = 0;                           // counts the text's changes
  quint64 runRevision_ = 0;                        // the text's revision when the run started
  QString said_;                                   // the hints last said
  std::pair<qsizetype, qsizetype> changed_{0, 0};  // whose colours the last change touched
};

}  // namespace zanvel::ui
