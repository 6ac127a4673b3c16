// The main window: the input box, the stack list, the answer box, three buttons and the popup
// menu with the clipboard, help and version entries.
#pragma once

#include <QWidget>

#include "ui/calculation.h"
#include "ui/memo.h"  // MCalcText is used through the window by its callers

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;

namespace zanvel::ui {

class TButton;
class TBoxReadingAid;
class TStackListModel;

class TFMain : public QWidget {
  Q_OBJECT

 public:
  // The client area at the design size, in pixels at 96 pixels per inch.
  static constexpr int kClientWidth = 460;
  static constexpr int kClientHeight = 166;

  explicit TFMain(QWidget* parent = nullptr);
  ~TFMain() override;

  // Components, in layout order.
  QWidget* Panel2;
  QLabel* Label1;
  QLabel* Label2;
  QListView* LBStack;
  TMemo* MCalcText;
  QWidget* Panel1;
  QLabel* Label3;
  QLineEdit* EAnswer;
  TButton* BClear;
  TButton* BCalc;
  TButton* BExit;

  QMenu* PopupMenu1;
  QAction* MACopy;
  QAction* MSCopy;
  QAction* MPaste;
  QAction* N2;
  QAction* MHelp;
  QAction* MAbout;

  // The rows of LBStack.
  TStackListModel* StackRows;

  // Fill LBStack from the stack, top value first.
  void RefreshStackList();
  // Show an answer in EAnswer from its start.
  void ShowAnswer(const QString& answer);
  // The answer EAnswer holds: empty while it says that a calculation is running.
  const QString& Answer() const { return answer_; }
  // The reading aid of MCalcText: its colours, tooltips and hints.
  TBoxReadingAid* Reading() const { return reading_; }
  // Whether a calculation is running; Escape stops it.
  bool Calculating() const;
  void StopCalculation();

  // Handlers.
  void FormCreate();
  void FormDestroy();
  void BCalcClick();
  void BClearClick();
  void BExitClick();
  void PopupMenu1Popup();
  void MACopyClick();
  void MSCopyClick();
  void MPasteClick();
  void MHelpClick();
  void MAboutClick();

 protected:
  // The popup menu, at the mouse or, from the keyboard, at the focused control.
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // How a running calculation was asked to stop.
  enum class StopKind { None, Escape, Clear };

  TCalculation* calculation_;
  StopKind stopKind_ = StopKind::None;
  QTimer* busyTimer_;
  TBoxReadingAid* reading_;
  bool busy_ = false;
  QString answer_;
  QString finishedAnswer_;  // the answer before the run now going, which 答えコピー copies
  bool handingBackFocus_ = false;  // a right click's focus is being given back
  // The application's focus changes, watched for the right click; ended before the window's
  // own destruction, which moves the focus while the window is no longer a TFMain.
  QMetaObject::Connection focusWatch_;
  bool firstEntryPending_ = false;  // the menu opened from the keyboard, no entry active yet
  void ActivateFirstEntry();
  // The constructor's three parts: the controls and their layout, the popup menu, the
  // handlers.
  void CreatePanels();
  void CreatePopupMenu();
  void ConnectHandlers();
  // While the input box takes a long text aside, the window's input that acts on the text
  // (計算, 御破算, 計算文コピー, 計算文貼り付け) waits for it and comes after it, in order:
  // true when `handler` has been held so.
  bool HeldForTheText(void (TFMain::*handler)());
  // Say that a calculation is running (計算中… and a busy pointer), or no longer.
  void ShowBusy(bool busy);
  // What follows a run that the program did not abandon: the answer, the list, the focus.
  void CalculationEnded(TCalculation::EndedRun& outcome);
  // EAnswer's text from its start, with a tooltip when it does not fit.
  void ShowAnswerText(const QString& text);
  // What 答えコピー copies.
  const QString& CopiedAnswer() const;
};

// The one main window of the program.
extern TFMain* FMain;

}  // namespace zanvel::ui
