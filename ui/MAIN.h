// The main window: the input box, the stack list, the answer box, three buttons and the popup
// menu with the clipboard, help and version entries.
#pragma once

#include <QWidget>

#include "platform/message.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QTimer;

namespace zanvel::ui {

class TButton;
class TCalculation;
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
  QPlainTextEdit* MCalcText;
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

 private:
  // How a running calculation was asked to stop.
  enum class StopKind { None, Escape, Clear };

  MessageSink previousSink_;
  TCalculation* calculation_;
  StopKind stopKind_ = StopKind::None;
  QTimer* busyTimer_;
  bool busy_ = false;
  // The constructor's three parts: the controls and their layout, the popup menu, the
  // handlers.
  void CreatePanels();
  void CreatePopupMenu();
  void ConnectHandlers();
  // Say that a calculation is running (計算中… and a busy pointer), or no longer.
  void ShowBusy(bool busy);
};

// The one main window of the program.
extern TFMain* FMain;

}  // namespace zanvel::ui
