// The main window.
#include "ui/MAIN.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <string>
#include <utility>

#include "engine/keywords.h"
#include "engine/messages.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/fpfault.h"
#include "ui/ABOUT.h"
#include "ui/accessible.h"
#include "ui/announce.h"
#include "ui/application.h"
#include "ui/boxes.h"
#include "ui/boxreadingaid.h"
#include "ui/calculation.h"
#include "ui/controls.h"
#include "ui/ime.h"
#include "ui/memo.h"
#include "ui/stacklist.h"

namespace zanvel::ui {

TFMain* FMain = nullptr;

namespace {

// Gives a component the name of its field. The field names (Panel1, Label1, N2, ...) are the
// component names the window is described by, so they stay as they are.
template <class T>
T* Named(T* component, const char* name) {
  component->setObjectName(QString::fromLatin1(name));
  return component;
}

}  // namespace

TFMain::TFMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FMain"));
  setWindowTitle(QStringLiteral("Zanvel for Win32"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont());
  calculation_ = new TCalculation(this);
  // Half a second into a calculation the window says that it is calculating.
  busyTimer_ = new QTimer(this);
  busyTimer_->setSingleShot(true);
  busyTimer_->setInterval(500);
  setAccessibleDescription(QStringLiteral("日本語の文で書いた計算をする電卓です。"));
  ShowFocusAlways(this);

  CreatePanels();
  CreatePopupMenu();
  ConnectHandlers();

  resize(Scaled(kClientWidth), Scaled(kClientHeight));
  MCalcText->setFocus();
  FormCreate();
}

void TFMain::CreatePanels() {
  // Top edge, full width: the headings over the list and the input box.
  Panel2 = Named(new QWidget(this), "Panel2");
  Panel2->setFixedHeight(Scaled(17));
  Label1 = Named(PlaceLabel(QStringLiteral("スタック状態表示"), 0, 2, Panel2), "Label1");
  Label2 = Named(PlaceLabel(QStringLiteral("計算文入力"), 128, 3, Panel2), "Label2");

  // Left edge between the panels, 129 wide.
  StackRows = new TStackListModel(this);
  LBStack = Named(new TStackList(this), "LBStack");
  LBStack->setModel(StackRows);
  LBStack->setUniformItemSizes(true);
  LBStack->setFixedWidth(Scaled(129));
  LBStack->setFocusPolicy(Qt::ClickFocus);
  LBStack->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A value too long for the list can be scrolled to and shows whole in its tooltip.
  LBStack->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LBStack->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  LBStack->setTextElideMode(Qt::ElideNone);
  StackRows->SetRowFont(
      LBStack->font(),
      LBStack->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LBStack) + 1,
      LBStack->width() - 2 * LBStack->frameWidth());
  LBStack->setContextMenuPolicy(Qt::NoContextMenu);
  KeepRowFocusWithTheList(LBStack);
  LBStack->setAccessibleName(Label1->text());
  LBStack->setAccessibleDescription(
      QStringLiteral("スタックの値です。一行に一つ、先頭の値から並びます。"));

  // The rest of the client area.
  MCalcText = Named(new TMemo(this), "MCalcText");
  reading_ = new TBoxReadingAid(MCalcText, this);
  reading_->SetCalculating([this] { return Calculating(); });
  MCalcText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MCalcText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MCalcText->setTabChangesFocus(true);
  MCalcText->setContextMenuPolicy(Qt::NoContextMenu);
  SetImeOpen(MCalcText);
  MCalcText->setAccessibleName(Label2->text());
  MCalcText->setAccessibleDescription(
      QStringLiteral("計算する文を書きます。Tab で「計算」ボタンへ移ります。"));

  // Bottom edge, full width: the answer and the buttons, kept at the left.
  Panel1 = Named(new QWidget(this), "Panel1");
  Panel1->setFixedHeight(Scaled(35));
  Label3 = Named(PlaceLabel(QStringLiteral("答え"), 8, 12, Panel1), "Label3");
  EAnswer = Named(new QLineEdit(Panel1), "EAnswer");
  EAnswer->setGeometry(Scaled(QRect(40, 8, 161, 20)));
  EAnswer->setReadOnly(true);
  ExposeAsReadOnlyText(EAnswer);
  EAnswer->setFocusPolicy(Qt::ClickFocus);
  EAnswer->setContextMenuPolicy(Qt::NoContextMenu);
  EAnswer->setAccessibleName(Label3->text());
  EAnswer->setAccessibleDescription(QStringLiteral("計算の答え、スタックの先頭の値です。"));
  BClear = Named(new TButton(QStringLiteral("御破算"), Panel1), "BClear");
  BClear->setGeometry(Scaled(QRect(216, 5, 75, 25)));
  BClear->setAccessibleDescription(QStringLiteral("計算文、答え、スタックをすべて消します。"));
  BCalc = Named(new TButton(QStringLiteral("計算"), Panel1), "BCalc");
  BCalc->setGeometry(Scaled(QRect(296, 5, 75, 25)));
  BCalc->setAccessibleDescription(QStringLiteral("計算文を計算し、答えとスタックを表示します。"));
  BExit = Named(new TButton(QStringLiteral("終了"), Panel1), "BExit");
  BExit->setGeometry(Scaled(QRect(376, 5, 75, 25)));
  BExit->setAccessibleDescription(QStringLiteral("Zanvel を終了します。"));
  // The window never gets so narrow that the bottom row is cut: the row, and the margin at its
  // left once more at its right.
  Panel1->setMinimumWidth(BExit->geometry().right() + 1 + Label3->x());

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addWidget(LBStack);
  middle->addWidget(MCalcText, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel2);
  layout->addLayout(middle, 1);
  layout->addWidget(Panel1);

  // Keyboard order: the input box, then "計算", "御破算", "終了", then the input box again.
  setTabOrder(MCalcText, BCalc);
  setTabOrder(BCalc, BClear);
  setTabOrder(BClear, BExit);
}

void TFMain::CreatePopupMenu() {
  // The popup menu of the window as a whole; the controls pass their right click on to it.
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  PopupMenu1->setAccessibleName(QStringLiteral("メニュー"));
  MACopy = Named(PopupMenu1->addAction(QStringLiteral("答えコピー")), "MACopy");
  MSCopy = Named(PopupMenu1->addAction(QStringLiteral("計算文コピー")), "MSCopy");
  MPaste = Named(PopupMenu1->addAction(QStringLiteral("計算文貼り付け")), "MPaste");
  N2 = Named(PopupMenu1->addSeparator(), "N2");
  MHelp = Named(PopupMenu1->addAction(QStringLiteral("ﾍﾙﾌﾟ")), "MHelp");
  MAbout = Named(PopupMenu1->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報")), "MAbout");
  MACopy->setEnabled(false);
  MSCopy->setEnabled(false);
  MPaste->setEnabled(false);
  // From the keyboard: the Menu key and Shift+F10 open it at the focused control, the way a
  // right click there does. (Where the platform turns the Menu key into a context menu event
  // itself, the menu is open by the time the key arrives and takes the key.)
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
      QWidget* control = focusWidget() != nullptr ? focusWidget() : this;
      const QPoint at = control->rect().center();
      QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
      QApplication::sendEvent(control, &event);
    });
  }
  // A right click opens the menu and leaves the focus where it was, also on a control that a
  // left click would focus (the list, the answer box): the press gives such a control the
  // focus before the menu is asked for, so it is handed back at once. When the menu closes,
  // the focus is where it was before it opened.
  focusWatch_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (handingBackFocus_ || !(QGuiApplication::mouseButtons() & Qt::RightButton) ||
            old == nullptr || now == nullptr || old->window() != this || now->window() != this) {
          return;
        }
        handingBackFocus_ = true;
        old->setFocus(Qt::OtherFocusReason);
        handingBackFocus_ = false;
      });
}

void TFMain::contextMenuEvent(QContextMenuEvent* event) {
  PopupMenu1->popup(event->globalPos());
  // From the keyboard the first entry that can be chosen is active at once, so that a screen
  // reader says which it is and Enter chooses it: once the menu has the keyboard (the toolkit
  // then tells assistive technology that the window is active again), or soon in any case.
  firstEntryPending_ = event->reason() == QContextMenuEvent::Keyboard;
  if (firstEntryPending_) QTimer::singleShot(200, PopupMenu1, [this] { ActivateFirstEntry(); });
  event->accept();
}

void TFMain::ActivateFirstEntry() {
  if (!std::exchange(firstEntryPending_, false) || !PopupMenu1->isVisible() ||
      PopupMenu1->activeAction() != nullptr) {
    return;
  }
  for (QAction* entry : PopupMenu1->actions()) {
    if (entry->isEnabled() && !entry->isSeparator()) {
      PopupMenu1->setActiveAction(entry);
      // A screen reader says the entry that has the focus, not that a menu opened: said
      // together, after it.
      Announce(this, QStringLiteral("メニュー ") + entry->text());
      return;
    }
  }
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && firstEntryPending_ &&
      watched == PopupMenu1->windowHandle()) {
    // After the toolkit has handled the focus, which it reports as an activation.
    QTimer::singleShot(0, PopupMenu1, [this] { ActivateFirstEntry(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TFMain::ConnectHandlers() {
  // Escape stops a running calculation.
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &TFMain::StopCalculation);
  connect(busyTimer_, &QTimer::timeout, this, [this] { ShowBusy(true); });
  // While a message of the run waits for the user, the window does not say it is calculating.
  connect(calculation_, &TCalculation::messageShown, this, [this] {
    busyTimer_->stop();
    ShowBusy(false);
  });
  connect(calculation_, &TCalculation::messageClosed, this, [this] {
    if (Calculating()) busyTimer_->start();
  });

  OnEvent(PopupMenu1, &QMenu::aboutToShow, this, &TFMain::PopupMenu1Popup);
  PopupMenu1->winId();
  PopupMenu1->windowHandle()->installEventFilter(this);
  OnEvent(MACopy, &QAction::triggered, this, &TFMain::MACopyClick);
  OnEvent(MSCopy, &QAction::triggered, this, &TFMain::MSCopyClick);
  OnEvent(MPaste, &QAction::triggered, this, &TFMain::MPasteClick);
  OnEvent(MHelp, &QAction::triggered, this, &TFMain::MHelpClick);
  OnEvent(MAbout, &QAction::triggered, this, &TFMain::MAboutClick);
  OnEvent(BCalc, &QPushButton::clicked, this, &TFMain::BCalcClick);
  OnEvent(BClear, &QPushButton::clicked, this, &TFMain::BClearClick);
  OnEvent(BExit, &QPushButton::clicked, this, &TFMain::BExitClick);
}

TFMain::~TFMain() {
  disconnect(focusWatch_);
  FormDestroy();
}

void TFMain::FormCreate() {
  // The stack starts empty (nodes left by an earlier window of this process are freed);
  // ErrorFlag is left as it is.
  StartEmptyStack();
  FillKeywordTable();
}

void TFMain::FormDestroy() {
  if (calculation_->Running()) calculation_->Abandon();
  ClearStack();
}

void TFMain::RefreshStackList() {
  StackRows->SetValues(StackValues());
}

void TFMain::ShowBusy(bool busy) {
  if (busy == busy_ || (busy && !Calculating())) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowAnswerText(QStringLiteral("計算中…"));
    Announce(this, QStringLiteral("計算中…"));
  } else {
    QApplication::restoreOverrideCursor();
    ShowAnswerText(answer_);
  }
}

bool TFMain::Calculating() const {
  return calculation_->Running();
}

void TFMain::StopCalculation() {
  if (!Calculating()) return;
  if (stopKind_ == StopKind::None) stopKind_ = StopKind::Escape;
  calculation_->Stop();
}

bool TFMain::HeldForTheText(void (TFMain::*handler)()) {
  if (!MCalcText->isTakingAside()) return false;
  MCalcText->whenTextIsIn([this, handler] { (this->*handler)(); });
  return true;
}

void TFMain::BCalcClick() {
  if (HeldForTheText(&TFMain::BCalcClick)) return;
  if (Calculating()) return;  // one calculation at a time
  StackRows->Clear();
  finishedAnswer_ = answer_;
  ShowAnswer(QString());
  // The run goes on aside while the window serves its events; the engine is the run's
  // meanwhile. Its end is shown as soon as it comes, also while a box or the About box opened
  // meanwhile is still open.
  stopKind_ = StopKind::None;
  busyTimer_->start();
  reading_->RunStarted();
  calculation_->Start(MCalcText->toPlainText(),
                      [this](TCalculation::EndedRun& outcome) { CalculationEnded(outcome); });
}

void TFMain::CalculationEnded(TCalculation::EndedRun& outcome) {
  busyTimer_->stop();
  ShowBusy(false);
  const StopKind stopKind = std::exchange(stopKind_, StopKind::None);
  const RunOutcome& run = outcome.run;
  if (outcome.exception || run.fault) {
    // A floating-point fault (or running out of memory): reported in the error box; the
    // steps below do not happen. The word where it happened is marked first, so that it shows
    // while the box is open.
    if (run.fault) reading_->RunFailed(run.consumed);
    Application()->HandleException(outcome.exception
                                       ? outcome.exception
                                       : std::make_exception_ptr(FloatingPointFault(*run.fault)));
    return;
  }
  if (stopKind == StopKind::Clear) {
    // 御破算 during the run: the rest of its work, now that the engine is free again.
    ClearStack();
    StackRows->Clear();
    return;
  }
  const QString answer = QString::fromStdString(run.answer);
  ShowAnswer(answer);
  if (!run.stopped && run.failed) reading_->RunFailed(run.consumed);
  // The stack as the run left it, copied on the run's thread (RefreshStackList's work).
  StackRows->SetValues(std::move(outcome.stack));
  if (run.stopped) {
    ShowMessageBox(QString::fromUtf8(kStoppedText.data(), qsizetype(kStoppedText.size())));
  }
  MCalcText->setFocus();
  // After the focus has come back, so that a screen reader says the answer last. A failure
  // was told by its box already.
  if (!run.stopped && !run.failed) {
    Announce(this,
             answer.isEmpty() ? QStringLiteral("答え なし") : QStringLiteral("答え ") + answer);
  }
}

void TFMain::ShowAnswer(const QString& answer) {
  answer_ = answer;
  ShowAnswerText(answer);
}

void TFMain::ShowAnswerText(const QString& text) {
  EAnswer->setText(text);
  // The start of a long value, its sign first; the whole value in the tooltip.
  EAnswer->setCursorPosition(0);
  const int frame = EAnswer->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, EAnswer);
  const int room = EAnswer->width() - 2 * (frame + 2) - 1;  // the edit's own margin is 2
  EAnswer->setToolTip(EAnswer->fontMetrics().horizontalAdvance(text) > room ? text : QString());
}

void TFMain::BClearClick() {
  if (HeldForTheText(&TFMain::BClearClick)) return;
  if (Calculating()) {
    // The engine belongs to the run: stop it and empty the stack once it has returned.
    stopKind_ = StopKind::Clear;
    calculation_->Stop();
  } else {
    ClearStack();
  }
  StackRows->Clear();
  MCalcText->clear();
  finishedAnswer_.clear();
  ShowAnswer(QString());
  MCalcText->setFocus();
  Announce(this, QStringLiteral("計算文、答え、スタックをすべて消しました。"));
}

void TFMain::BExitClick() {
  Application()->Terminate();
}

void TFMain::PopupMenu1Popup() {
  // Entries are enabled when their condition holds, and never disabled again.
  if (!QGuiApplication::clipboard()->text().isEmpty()) MPaste->setEnabled(true);
  if (!CopiedAnswer().isEmpty()) MACopy->setEnabled(true);
  if (!MCalcText->isEmpty()) MSCopy->setEnabled(true);
}

const QString& TFMain::CopiedAnswer() const {
  // While a run goes on, the answer of the one before it: never 計算中…, nor the empty answer
  // box of a run not yet ended.
  return Calculating() ? finishedAnswer_ : answer_;
}

void TFMain::MACopyClick() {
  QGuiApplication::clipboard()->setText(CopiedAnswer());
}

void TFMain::MSCopyClick() {
  if (HeldForTheText(&TFMain::MSCopyClick)) return;
  QGuiApplication::clipboard()->setText(MCalcText->toPlainText());
}

void TFMain::MPasteClick() {
  if (HeldForTheText(&TFMain::MPasteClick)) return;
  MCalcText->clear();
  MCalcText->paste();
}

void TFMain::MHelpClick() {
  Application()->HelpCommand(HELP_FINDER, 0);
}

void TFMain::MAboutClick() {
  if (FAbout == nullptr) return;
  // Kept with the main window: the window manager minimises and restores the two together.
  FAbout->winId();
  FAbout->windowHandle()->setTransientParent(windowHandle());
  FAbout->exec();
}

}  // namespace zanvel::ui
