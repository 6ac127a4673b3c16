// The main window driven as a person uses it: typing, the buttons, the keyboard, the popup menu
// and the clipboard, the message and error boxes, resizing, and ending the program.
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/stack.h"
#include "platform/fpfault.h"
#include "platform/message.h"
#include "tests/ui/stacklist_hooks.h"
#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/announce.h"
#include "ui/controls.h"
#include "ui/helpviewer.h"
#include "ui/ime.h"
#include "ui/stacklist.h"

using zanvel::test::BoxRecorder;
using zanvel::test::Expired;
using zanvel::test::ListRows;
using zanvel::test::Type;
using zanvel::ui::BoxKind;
using zanvel::ui::FMain;

namespace {

// A press of 計算 while no run goes waits for its end, which the test then looks at.
void ClickButton(QPushButton* button) {
  // Any other button, and 計算 during a run, gets a plain click that returns without waiting for the
  // run. Callbacks that act in the middle of a run depend on this, since a wait there could not
  // end before they go on.
  if (button == FMain->BCalc && !FMain->Calculating()) {
    zanvel::test::Calculate();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

// Open the window's popup menu with a right click on `widget`, as a person does.
QMenu* OpenPopup(QWidget* widget, QPoint at) {
  // Only the context menu event is sent, with no mouse press before it; a test that cares what the
  // press does to the focus has to send one itself. Qt passes the event on to the parent when a
  // widget ignores it, which is how a label can open the window's menu.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
  QMenu* menu = FMain->PopupMenu1;
  // QVERIFY returns without a value and so cannot stand in a function that returns a pointer. The
  // failure is logged and given back as null instead, and callers check the result with QVERIFY
  // before using it.
  if (!zanvel::test::WaitFor([menu] { return menu->isVisible(); })) {
    qWarning("%s", Expired("the popup menu to show").constData());
    return nullptr;
  }
  return menu;
}

QMenu* OpenPopup(QWidget* widget) {
  return OpenPopup(widget, widget->rect().center());
}

// Choose an entry of the open popup menu with the mouse.
void ChooseEntry(QMenu* menu, QAction* entry) {
  // The click goes to the place where the entry is drawn, in the menu's own coordinates, so the
  // menu has to be on screen. While a popup is open it takes mouse and keyboard input, hence the
  // wait for it to close before the caller goes on.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
  ZANVEL_WAIT("the popup menu to close", !menu->isVisible());
}

void CloseMenu(QMenu* menu) {
  QTest::keyClick(menu, Qt::Key_Escape);
  ZANVEL_WAIT("the popup menu to close", !menu->isVisible());
}

// The enabled state of the three entries that depend on there being something to copy or paste.
// Entries() fills the fields by position, so the order here and the order there have to agree.
struct MenuState {
  bool answerCopy, sentenceCopy, paste;
};

MenuState Entries() {
  return {FMain->MACopy->isEnabled(), FMain->MSCopy->isEnabled(), FMain->MPaste->isEnabled()};
}

// Run the application's message loop as the program does; -1 when it has not ended within the
// bound of every wait.
int RunMessageLoop() {
  // The guard lives on the stack of this function: when the loop ends in time, the timer is
  // destroyed with it and cannot end a later loop. It is started before exec(), which does not
  // return until something calls exit. The result is then the exit code, 0 for a normal end and -1
  // from the guard.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    qWarning("%s", Expired("the message loop to end").constData());
    QCoreApplication::exit(-1);
  });
  guard.start(zanvel::test::kWaitBoundMs);
  return QCoreApplication::exec();
}

// Press Escape in the window, which stops a calculation that runs.
void PressEscape() {
  // The key goes to the widget that has the focus, as a real key does, and not to the window
  // directly. Some widget must therefore have the focus when this is called.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

}  // namespace

// Each test function, and each data row, gets new windows from init. The tests that use a
// BoxRecorder look at the boxes as recorded requests; those without one meet the real modal boxes
// and have to close them.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The clipboard outlives the windows. Text left there by one test would enable 計算文貼り付け as soon
    // as the next one opens the menu.
    QGuiApplication::clipboard()->clear();
    zanvel::test::CreateWindows();
  }
  void cleanup() { zanvel::test::DestroyWindows(); }

  void startsReady() {
    QCOMPARE(FMain->windowTitle(), QStringLiteral("Zanvel for Win32"));
    // windowTitle() is the widget's property, while the title of the window handle is what was
    // passed on to the platform's window.
    QCOMPARE(FMain->windowHandle()->title(), QStringLiteral("Zanvel for Win32"));
    QCOMPARE(FMain->size(), QSize(460, 166));
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);
    QVERIFY(FMain->EAnswer->text().isEmpty());
    QCOMPARE(FMain->LBStack->model()->rowCount(), 0);
    QVERIFY(!FMain->MACopy->isEnabled());
    QVERIFY(!FMain->MSCopy->isEnabled());
    QVERIFY(!FMain->MPaste->isEnabled());
    QVERIFY(FMain->MHelp->isEnabled());
    QVERIFY(FMain->MAbout->isEnabled());
    // The stack belongs to the engine and not to the window, so an empty list alone would not show
    // that it is empty.
    QVERIFY(zanvel::StackEmpty());
    QVERIFY(!FMain->windowIcon().isNull());
  }

  void usesTheWindowFont() {
    const QFont font = FMain->font();
    QCOMPARE(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QVERIFY(font.families().contains(QStringLiteral("IPAPGothic")));
    // pixelSize() is -1 for a font whose size was set in points, so this also holds the size to
    // pixels, whatever the resolution of the screen. The row height of 12 in
    // listsAMillionValuesLazily goes with it.
    QCOMPARE(font.pixelSize(), 12);
    // The family really used is an installed proportional Japanese one: it draws Japanese and
    // ASCII digits alike, with no fallback to another face.
    const QFontInfo used(font);
    QVERIFY(!used.fixedPitch());
    QVERIFY(zanvel::test::DrawnByItsOwnFace(QStringLiteral("スタック状態表示 -1.5E-20"), font));
    for (QWidget* control : std::initializer_list<QWidget*>{
             FMain->Label1, FMain->LBStack, FMain->MCalcText, FMain->EAnswer, FMain->BCalc}) {
      QCOMPARE(control->font(), font);
    }
  }

  // Each rectangle is relative to the control's parent: the answer box and the buttons keep their
  // small y values although Panel1 starts at 131. The parts fill the window exactly: 17 + 114 + 35
  // = 166 high and 129 + 331 = 460 wide.
  void layoutAtDesignSize_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Panel2") << "Panel2" << QRect(0, 0, 460, 17);
    QTest::newRow("LBStack") << "LBStack" << QRect(0, 17, 129, 114);
    QTest::newRow("MCalcText") << "MCalcText" << QRect(129, 17, 331, 114);
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 131, 460, 35);
    QTest::newRow("EAnswer") << "EAnswer" << QRect(40, 8, 161, 20);
    QTest::newRow("BClear") << "BClear" << QRect(216, 5, 75, 25);
    QTest::newRow("BCalc") << "BCalc" << QRect(296, 5, 75, 25);
    QTest::newRow("BExit") << "BExit" << QRect(376, 5, 75, 25);
  }
  void layoutAtDesignSize() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    // The lookup is by object name, so the names in the data have to be the ones that the window
    // gives its controls.
    const QWidget* widget = FMain->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
  }

  void labelsAndCaptions() {
    QCOMPARE(FMain->Label1->text(), QStringLiteral("スタック状態表示"));
    QCOMPARE(FMain->Label1->pos(), QPoint(0, 2));
    QCOMPARE(FMain->Label2->text(), QStringLiteral("計算文入力"));
    QCOMPARE(FMain->Label2->pos(), QPoint(128, 3));
    QCOMPARE(FMain->Label3->text(), QStringLiteral("答え"));
    QCOMPARE(FMain->Label3->pos(), QPoint(8, 12));
    // The label is exactly as large as its text needs in the window's font, so a change of font or
    // text moves its edge.
    QCOMPARE(FMain->Label1->size(), FMain->Label1->sizeHint());
    QCOMPARE(FMain->BClear->text(), QStringLiteral("御破算"));
    QCOMPARE(FMain->BCalc->text(), QStringLiteral("計算"));
    QCOMPARE(FMain->BExit->text(), QStringLiteral("終了"));
    for (QPushButton* button :
         {static_cast<QPushButton*>(FMain->BClear), static_cast<QPushButton*>(FMain->BCalc),
          static_cast<QPushButton*>(FMain->BExit)}) {
      // None of the buttons is pressed by Enter as a default button or by a shortcut. An "&" in a
      // caption would give it a shortcut and fail here.
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
      QVERIFY(button->shortcut().isEmpty());
    }
    const QList<QAction*> entries = FMain->PopupMenu1->actions();
    QCOMPARE(entries.size(), 6);
    QCOMPARE(entries[0], FMain->MACopy);
    QCOMPARE(FMain->MACopy->text(), QStringLiteral("答えコピー"));
    QCOMPARE(FMain->MSCopy->text(), QStringLiteral("計算文コピー"));
    QCOMPARE(FMain->MPaste->text(), QStringLiteral("計算文貼り付け"));
    QCOMPARE(entries[3], FMain->N2);
    QVERIFY(FMain->N2->isSeparator());
    QCOMPARE(FMain->MHelp->text(), QStringLiteral("ﾍﾙﾌﾟ"));
    QCOMPARE(entries[5], FMain->MAbout);
    QCOMPARE(FMain->MAbout->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  }

  void inputBoxSettings() {
    zanvel::ui::TMemo* memo = FMain->MCalcText;
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(memo->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(FMain->EAnswer->isReadOnly());
    Type(memo, "1\n2");
    QCOMPARE(memo->toPlainText(), QStringLiteral("1\n2"));
    QVERIFY(FMain->EAnswer->text().isEmpty());  // Enter made a new line, no calculation
  }

  // "list" is what the stack list shows, top of the stack first, and "answer" is the top value: "3
  // 4" gives the answer 4 over the rows 4 and 3. "messages" has to match completely, so rows with
  // none also prove that no message came.
  void calculates_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    QTest::newRow("addition") << "3 と 4 を たす"
                              << "7" << QStringList{"7"} << none;
    QTest::newRow("full-width digits") << "３ と ４ の 積"
                                       << "12" << QStringList{"12"} << none;
    QTest::newRow("stack top first") << "3 4"
                                     << "4" << QStringList{"4", "3"} << none;
    // A line end adds nothing between the lines: 1 and 2 become the number 12, not two values, and
    // in the next row a keyword is put together from its two halves.
    QTest::newRow("lines joined") << "1\n2"
                                  << "12" << QStringList{"12"} << none;
    QTest::newRow("keyword across lines") << "3 と 4 を た\nす"
                                          << "7" << QStringList{"7"} << none;
    QTest::newRow("empty input") << ""
                                 << "" << none << none;
    QTest::newRow("no number, no keyword") << "あいう"
                                           << "" << none << none;
    // Becomes one "?", as a character that CP932 cannot hold does: it parts the numbers.
    QTest::newRow("unpaired surrogate") << QStringLiteral("1") + QChar(0xD800) + "2"
                                        << "2" << QStringList{"2", "1"} << none;
    // A failure ends the run without an answer but keeps what is left on the stack. Here 逆数 has
    // already taken the 0, so only the 1 below it remains.
    QTest::newRow("out of range keeps the rest")
        << "1 0 逆数"
        << "" << QStringList{"1"} << QStringList{"数値が範囲外です"};
    // たす takes the 5, finds no second value and ends the run with the stack empty. ひく would fail
    // as well but is never reached, so there is one message.
    QTest::newRow("empty stack, first message only")
        << "5 たす ひく"
        << "" << none << QStringList{"スタックが空です"};
    QTest::newRow("division by zero") << "5 を 0 で 割る"
                                      << "" << none << QStringList{"0 では割れません。"};
    // The lone "-" is the malformed number. The 2 before it is already on the stack and the 5
    // after it is never read.
    QTest::newRow("malformed number")
        << "2 - 5"
        << "" << QStringList{"2"} << QStringList{"数値表現が正しくありません"};
  }
  void calculates() {
    QFETCH(QString, sentence);
    QFETCH(QString, answer);
    QFETCH(QStringList, list);
    QFETCH(QStringList, messages);
    BoxRecorder recorder;
    // While a message box is up, the answer box and the list are already empty.
    QStringList seenAtMessage;
    // Two entries are added for each box, the answer's text and the number of list rows, which is
    // why the loop below goes in steps of two. For the division by zero they are "" and "0".
    recorder.onBox = [&](const zanvel::ui::BoxRequest&) {
      seenAtMessage << FMain->EAnswer->text() << QString::number(ListRows().size());
    };
    QTest::mouseClick(FMain->MCalcText->viewport(), Qt::LeftButton);
    Type(FMain->MCalcText, sentence);
    ClickButton(FMain->BCalc);
    QCOMPARE(FMain->EAnswer->text(), answer);
    QCOMPARE(ListRows(), list);
    // Texts() picks out the boxes of one kind, so the captions are checked over all boxes
    // recorded.
    QCOMPARE(recorder.Texts(BoxKind::Message), messages);
    for (const zanvel::ui::BoxRequest& box : recorder.boxes) {
      QCOMPARE(box.caption, QStringLiteral("Zanvel"));
    }
    for (int i = 0; i < seenAtMessage.size(); i += 2) {
      QCOMPARE(seenAtMessage[i], QString());
      QCOMPARE(seenAtMessage[i + 1], QStringLiteral("0"));
    }
    // Calculating leaves the sentence in place and the focus in the input box, after an answer as
    // well as after an engine message, so the user can go on typing.
    QCOMPARE(FMain->MCalcText->toPlainText(), sentence);
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);
  }

  void nextCalculationStartsEmpty() {
    Type(FMain->MCalcText, "1 2 3");
    ClickButton(FMain->BCalc);
    // The three rows come first so that the single 9 afterwards proves something: values of an
    // earlier run do not stay beneath those of the next.
    QCOMPARE(ListRows(), (QStringList{"3", "2", "1"}));
    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, "9");
    ClickButton(FMain->BCalc);
    QCOMPARE(ListRows(), QStringList{"9"});
  }

  void faultShowsErrorBox_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("fault");
    QTest::newRow("mean of an empty stack")
        << "平均" << static_cast<int>(zanvel::FpFault::InvalidOperation);
    // 1E+3000 times 1E+3000 would be 1E+6000, while the largest value the engine holds is about
    // 1.19E4932. The 1 and 2 in front are on the stack by then, and the 3 behind is not reached.
    QTest::newRow("overflowing product after values")
        << "1 2 1E+3000 と 1E+3000 を かける 3" << static_cast<int>(zanvel::FpFault::Overflow);
  }
  void faultShowsErrorBox() {
    QFETCH(QString, sentence);
    QFETCH(int, fault);
    BoxRecorder recorder;
    // A good calculation first, with an answer and two rows, so that the empty answer box and list
    // after the fault are known to have been emptied.
    Type(FMain->MCalcText, "5 6");
    ClickButton(FMain->BCalc);
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("6"));

    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, sentence);
    ClickButton(FMain->BCalc);
    QCOMPARE(recorder.boxes.size(), std::size_t{1});
    QCOMPARE(recorder.boxes[0].kind, BoxKind::Error);
    QCOMPARE(recorder.boxes[0].caption, QStringLiteral("Zanvel"));
    QCOMPARE(recorder.boxes[0].text,
             QString::fromUtf8(zanvel::FaultText(static_cast<zanvel::FpFault>(fault)).data()));
    QVERIFY(FMain->EAnswer->text().isEmpty());
    // This differs from an engine message, which leaves the remaining values in the list: after a
    // fault the list is empty, even in the row that had already put 1 and 2 on the stack.
    QCOMPARE(ListRows(), QStringList());
    // After a fault the focus is on 計算, whereas an answer or an engine message leaves it in the
    // input box (see calculates).
    QCOMPARE(QApplication::focusWidget(), FMain->BCalc);

    // The window goes on working, by mouse and by keyboard.
    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, "2 と 3 の 和");
    ClickButton(FMain->BCalc);
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("5"));
    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, "平均");
    FMain->BCalc->setFocus();
    // Calculate() is given the key press to start the run with in place of its own, and still
    // waits for the end, so the checks after it see the finished state.
    zanvel::test::Calculate([] { QTest::keyClick(FMain->BCalc, Qt::Key_Space); });
    // Two in all: the fault at the start of the test and this one. The second shows that a fault
    // is still caught and reported after an earlier one.
    QCOMPARE(recorder.Texts(BoxKind::Error).size(), 2);
    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, "8 2 割る");
    FMain->BCalc->setFocus();
    zanvel::test::Calculate([] { QTest::keyClick(FMain->BCalc, Qt::Key_Return); });
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("4"));
  }

  // There is no BoxRecorder here, so the window opens its real QMessageBox. An engine message has
  // no icon and a floating-point fault has the critical one.
  void realBoxesAreModalWithOk_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::newRow("engine message") << "5 たす"
                                    << "スタックが空です" << static_cast<int>(QMessageBox::NoIcon);
    QTest::newRow("floating-point fault")
        << "平均" << QString::fromUtf8(zanvel::FaultText(zanvel::FpFault::InvalidOperation).data())
        << static_cast<int>(QMessageBox::Critical);
  }
  void realBoxesAreModalWithOk() {
    QFETCH(QString, sentence);
    QFETCH(QString, text);
    QFETCH(int, icon);
    Type(FMain->MCalcText, sentence);
    QString caption;
    QString shown;
    int shownIcon = -1;
    int buttons = 0;
    // The callback is set up before the press, because a modal box holds up the press until it is
    // closed. What the box shows is copied into locals, since the box may be gone by the time it
    // is compared; a QVERIFY inside the lambda leaves only the lambda.
    zanvel::test::WhenModal([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      caption = box->windowTitle();
      shown = box->text();
      shownIcon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ClickButton(FMain->BCalc);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(caption, QStringLiteral("Zanvel"));
    QCOMPARE(shown, text);
    QCOMPARE(shownIcon, icon);
    QCOMPARE(buttons, 1);
    QVERIFY(FMain->EAnswer->text().isEmpty());
  }

  // The forward list names 計算 twice to show that the order closes into a ring. Tab in the input
  // box moves the focus and does not type a tab. The way back starts from 計算, where the forward
  // walk ended.
  void tabOrder() {
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);
    const QList<QWidget*> forward = {FMain->BCalc, FMain->BClear, FMain->BExit, FMain->MCalcText,
                                     FMain->BCalc};
    for (QWidget* next : forward) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    const QList<QWidget*> backward = {FMain->MCalcText, FMain->BExit, FMain->BClear};
    for (QWidget* previous : backward) {
      // Qt reports Shift+Tab as the key Backtab with the Shift modifier, not as Tab.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), previous);
    }
    // The list and the answer box take the focus only from the mouse.
    QTest::mouseClick(FMain->LBStack->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), FMain->LBStack);
    QTest::mouseClick(FMain->EAnswer, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), FMain->EAnswer);
  }

  void buttonsByKeyboard() {
    Type(FMain->MCalcText, "6 7 かける");
    QTest::keyClick(FMain->MCalcText, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FMain->BCalc);
    zanvel::test::Calculate([] { QTest::keyClick(FMain->BCalc, Qt::Key_Return); });
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("42"));
    // The finished run has put the focus back into the input box, so it takes two Tabs, over 計算,
    // to reach 御破算.
    QTest::keyClick(FMain->MCalcText, Qt::Key_Tab);
    QTest::keyClick(FMain->BCalc, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FMain->BClear);
    QTest::keyClick(FMain->BClear, Qt::Key_Space);
    QVERIFY(FMain->MCalcText->toPlainText().isEmpty());
    QVERIFY(FMain->EAnswer->text().isEmpty());
  }

  void clearEmptiesEverything() {
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    Type(FMain->MCalcText, "1 2 3");
    ClickButton(FMain->BCalc);
    // Opening the menu while there is an answer, a sentence and clipboard text enables all three
    // entries. Only then can the end of the test show that 御破算 leaves them enabled.
    QMenu* menu = OpenPopup(FMain->LBStack);
    QVERIFY(menu);
    CloseMenu(menu);
    ClickButton(FMain->BClear);
    QVERIFY(FMain->MCalcText->toPlainText().isEmpty());
    QVERIFY(FMain->EAnswer->text().isEmpty());
    QCOMPARE(ListRows(), QStringList());
    QVERIFY(zanvel::StackEmpty());
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);
    // 御破算 empties the window and the stack but does not touch the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    const MenuState state = Entries();
    QVERIFY(state.answerCopy && state.sentenceCopy && state.paste);
  }

  // Opening the menu enables an entry once there is something for it, and nothing disables it
  // again. The three openings go through clipboard text only, then answer and sentence as well,
  // then nothing left at all, with the entries still enabled.
  void popupEnablesAndNeverDisables() {
    QGuiApplication::clipboard()->setText(QStringLiteral("1 と 1 を たす"));
    QMenu* menu = OpenPopup(FMain->LBStack);
    QVERIFY(menu);
    MenuState state = Entries();
    QVERIFY(!state.answerCopy && !state.sentenceCopy && state.paste);
    CloseMenu(menu);

    Type(FMain->MCalcText, "2 と 3 の 和");
    ClickButton(FMain->BCalc);
    menu = OpenPopup(FMain->Panel1);
    QVERIFY(menu);
    state = Entries();
    QVERIFY(state.answerCopy && state.sentenceCopy && state.paste);
    CloseMenu(menu);

    ClickButton(FMain->BClear);
    QGuiApplication::clipboard()->clear();
    menu = OpenPopup(FMain->LBStack);
    QVERIFY(menu);
    state = Entries();
    QVERIFY(state.answerCopy && state.sentenceCopy && state.paste);
    ChooseEntry(menu, FMain->MACopy);
    // 答えコピー with an empty answer box replaces the clipboard with an empty text. hasText() tells
    // that apart from a clipboard that was never written, for which text() is empty as well.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
  }

  void popupFromEveryPartOfTheWindow() {
    // For the scrolling controls the viewport is used, as it covers the contents and is the widget
    // that a real right click there would hit.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{FMain->MCalcText->viewport(), FMain->EAnswer,
                                         FMain->LBStack->viewport(), FMain->Label1, FMain->BCalc}) {
      QMenu* menu = OpenPopup(widget);
      QVERIFY2(menu != nullptr, qPrintable(widget->metaObject()->className()));
      CloseMenu(menu);
    }
  }

  void copiesAnswerAndSentence() {
    // The part in braces is a remark and is not calculated: 10 divided by 4 is 2.5, while a 半分
    // that was carried out would leave 1.25. The copy of the sentence keeps the braces and the
    // line end as typed.
    Type(FMain->MCalcText, "10 と 4 を 割る\n{半分}");
    ClickButton(FMain->BCalc);
    QMenu* menu = OpenPopup(FMain->MCalcText->viewport());
    QVERIFY(menu);
    ChooseEntry(menu, FMain->MACopy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2.5"));
    menu = OpenPopup(FMain->MCalcText->viewport());
    QVERIFY(menu);
    ChooseEntry(menu, FMain->MSCopy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10 と 4 を 割る\n{半分}"));
  }

  void pressesDuringALongPasteComeAfterIt() {
    // The text's thread held, so that the presses come while it is being taken aside: 計算
    // calculates the pasted text, not the emptied box, and 計算文コピー copies it.
    zanvel::ui::TMemo::setTakenAsideHook(
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    // The hook is static and would slow the pastes of later tests. As a destructor takes it out,
    // that also happens when a failing check returns early.
    struct Unhook {
      ~Unhook() { zanvel::ui::TMemo::setTakenAsideHook({}); }
    } unhook;
    // kTakenAside spaces in front make the text long enough to be taken aside, without changing
    // what it calculates: 3 and 4 still give 7.
    const QString text =
        QString(zanvel::ui::TMemo::kTakenAside, u' ') + QStringLiteral("3 と 4 を たす");
    QGuiApplication::clipboard()->setText(text);
    bool pressedWhileTaking = false;
    // The presses come 100 ms after the paste, well within the 300 ms for which the hook holds the
    // text. The lambda refers to locals of this function, so it has to have run before the
    // function ends.
    QTimer::singleShot(100, [&] {
      pressedWhileTaking = FMain->MCalcText->isTakingAside();
      QTest::mouseClick(FMain->BCalc, Qt::LeftButton);
      FMain->MSCopyClick();
    });
    FMain->MPasteClick();
    zanvel::test::TextIn(FMain->MCalcText);
    // The run was started by the press in the timer, not by Calculate(), so its end has to be
    // waited for here before the answer is looked at.
    QVERIFY2(zanvel::test::WaitFor([] { return !FMain->Calculating(); }),
             Expired("the calculation to end").constData());
    // Guards the test itself: had the text already arrived before the presses, the checks below
    // would pass without showing anything about their order.
    QVERIFY(pressedWhileTaking);
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("7"));
    QCOMPARE(ListRows(), (QStringList{"7"}));
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
  }

  void pasteReplacesTheInput() {
    Type(FMain->MCalcText, "7 8");
    ClickButton(FMain->BCalc);
    FMain->MCalcText->setFocus();
    // The cursor stands after the 7, so a paste that inserted at the cursor would leave the 7 and
    // the 8 around the new text. The whole input has to be replaced instead.
    FMain->MCalcText->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("1 と\n2 を たす"));
    QMenu* menu = OpenPopup(FMain->LBStack->viewport());
    QVERIFY(menu);
    ChooseEntry(menu, FMain->MPaste);
    QCOMPARE(FMain->MCalcText->toPlainText(), QStringLiteral("1 と\n2 を たす"));
    // Pasting does not calculate: the answer and the list still belong to "7 8" until the next
    // press of 計算.
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("8"));
    QCOMPARE(ListRows(), (QStringList{"8", "7"}));
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);

    // With no text on the clipboard the input box ends up empty.
    QGuiApplication::clipboard()->clear();
    // The entry can still be chosen with the clipboard empty, because the earlier opening enabled
    // it and nothing disables it.
    menu = OpenPopup(FMain->LBStack->viewport());
    QVERIFY(menu);
    ChooseEntry(menu, FMain->MPaste);
    QVERIFY(FMain->MCalcText->toPlainText().isEmpty());
  }

  // The panels keep their heights and the list its width, while the rest takes up the gain: 400 -
  // 17 - 35 = 348 high, 700 - 129 = 571 wide, and the bottom panel starts at 400 - 35 = 365. The
  // controls in it stay where they were.
  void resizingGrowsTheRightParts() {
    FMain->resize(700, 400);
    ZANVEL_WAIT_COMPARE("the window at its new size", FMain->size(), QSize(700, 400));
    QCOMPARE(FMain->Panel2->geometry(), QRect(0, 0, 700, 17));
    QCOMPARE(FMain->LBStack->geometry(), QRect(0, 17, 129, 348));
    QCOMPARE(FMain->MCalcText->geometry(), QRect(129, 17, 571, 348));
    QCOMPARE(FMain->Panel1->geometry(), QRect(0, 365, 700, 35));
    QCOMPARE(FMain->BExit->geometry(), QRect(376, 5, 75, 25));
    QCOMPARE(FMain->EAnswer->geometry(), QRect(40, 8, 161, 20));
    QCOMPARE(FMain->Label2->pos(), QPoint(128, 3));
  }

  void smallestSizeKeepsTheBottomRowWhole() {
    // Qt holds the size to the window's minimum, so asking for one pixel gives the smallest window
    // there is.
    FMain->resize(1, 1);
    ZANVEL_WAIT_COMPARE("the window at its smallest size", FMain->size(), FMain->minimumSize());
    for (QWidget* control : std::initializer_list<QWidget*>{FMain->EAnswer, FMain->BClear,
                                                            FMain->BCalc, FMain->BExit}) {
      // The controls' own coordinates are relative to their panel, so they are mapped to the
      // window before being compared with its rectangle. The size check below makes sure that they
      // were not squeezed to fit.
      const QRect inWindow(control->mapTo(FMain, QPoint(0, 0)), control->size());
      QVERIFY2(FMain->rect().contains(inWindow), qPrintable(control->objectName()));
      QCOMPARE(control->size(), control == FMain->EAnswer ? QSize(161, 20) : QSize(75, 25));
    }
  }

  // Whatever the menu does, and however it was opened, the focus is afterwards where it was
  // before: a right click, also on the list that a left click would focus, does not move it,
  // and neither do the entries that open a window of their own.
  void focusStaysWhereItWasAroundTheMenu_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("opener");  // "keyboard", or the control right-clicked
    QTest::addColumn<QString>("entry");
    // An empty entry stands for closing the menu with Escape. Six cases for each of two ways of
    // opening make twelve rows, and two single rows below add other starting points for the focus.
    for (const char* entry : {"MACopy", "MSCopy", "MPaste", "MHelp", "MAbout", ""}) {
      const char* name = *entry != 0 ? entry : "dismissed";
      QTest::addRow("right click on the list, %s", name) << "MCalcText"
                                                         << "LBStack" << entry;
      QTest::addRow("Shift+F10 on 御破算, %s", name) << "BClear"
                                                     << "keyboard" << entry;
    }
    QTest::newRow("right click on the answer from 計算") << "BCalc"
                                                         << "EAnswer"
                                                         << "";
    QTest::newRow("Shift+F10 on the list") << "LBStack"
                                           << "keyboard"
                                           << "MAbout";
  }
  void focusStaysWhereItWasAroundTheMenu() {
    QFETCH(QString, focused);
    QFETCH(QString, opener);
    QFETCH(QString, entry);
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    // With clipboard text, a sentence and an answer in place, opening the menu enables all three
    // copy and paste entries, so every row can really choose its entry.
    QGuiApplication::clipboard()->setText(QStringLiteral("1 2"));
    Type(FMain->MCalcText, "3 4");
    ClickButton(FMain->BCalc);
    auto* control = FMain->findChild<QWidget*>(focused);
    control->setFocus();
    // FMain->focusWidget() is the focus within this window, which Qt remembers even while another
    // window is the active one. QApplication::focusWidget() would look at the active window
    // instead.
    ZANVEL_WAIT_COMPARE("the focus on the control", FMain->focusWidget(), control);
    QMenu* menu = nullptr;
    if (opener == QLatin1String("keyboard")) {
      QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
      ZANVEL_WAIT("the popup menu to show", FMain->PopupMenu1->isVisible());
      menu = FMain->PopupMenu1;
    } else {
      auto* clicked = FMain->findChild<QWidget*>(opener);
      auto* view = qobject_cast<QAbstractScrollArea*>(clicked);
      QWidget* target = view != nullptr ? view->viewport() : clicked;
      const QPoint at = target->rect().center();
      // The press would give a control that takes the focus by a click the focus; the
      // platform then asks for the context menu.
      QTest::mousePress(target, Qt::RightButton, {}, at);
      // Checked right after the press and before the menu opens: the list takes the focus from a
      // left click, but must not take it from the right button.
      QCOMPARE(FMain->focusWidget(), control);
      menu = OpenPopup(target, at);
      QTest::mouseRelease(target, Qt::RightButton, {}, at);
    }
    QVERIFY(menu);
    if (entry.isEmpty()) {
      CloseMenu(menu);
    } else {
      if (entry == QLatin1String("MAbout")) {
        // Set up before the entry is chosen, since the About box is modal and the choice does not
        // come back until its OK is pressed.
        zanvel::test::WhenModal([] { QTest::mouseClick(zanvel::ui::FAbout->BOK, Qt::LeftButton); });
      }
      ChooseEntry(menu, FMain->findChild<QAction*>(entry));
    }
    // The help viewer is a window of its own and may have become the active one. It is closed and
    // the main window activated again before the focus is compared.
    if (entry == QLatin1String("MHelp")) {
      zanvel::ui::Application()->HelpViewer().close();
      FMain->activateWindow();
    }
    ZANVEL_WAIT_COMPARE("the focus back on the control", FMain->focusWidget(), control);
  }

  // From the keyboard the menu opens with its first enabled entry active; Enter chooses it.
  void keyboardMenuStartsAtTheFirstEnabledEntry_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("active");
    QTest::newRow("nothing to copy or paste") << ""
                                              << ""
                                              << "MHelp";
    QTest::newRow("text on the clipboard") << ""
                                           << "1 2"
                                           << "MPaste";
    QTest::newRow("an answer") << "3 4"
                               << ""
                               << "MACopy";
  }
  void keyboardMenuStartsAtTheFirstEnabledEntry() {
    QFETCH(QString, sentence);
    QFETCH(QString, clipboard);
    QFETCH(QString, active);
    // The clipboard is set in both cases, since it decides whether 計算文貼り付け is enabled when the
    // menu opens.
    if (clipboard.isEmpty()) {
      QGuiApplication::clipboard()->clear();
    } else {
      QGuiApplication::clipboard()->setText(clipboard);
    }
    if (!sentence.isEmpty()) {
      Type(FMain->MCalcText, sentence);
      ClickButton(FMain->BCalc);
    }
    QTest::keyClick(FMain->MCalcText, Qt::Key_Menu);
    QMenu* menu = FMain->PopupMenu1;
    ZANVEL_WAIT("the popup menu to show", menu->isVisible());
    // Active once the menu has the keyboard.
    ZANVEL_WAIT("an active entry in the menu", menu->activeAction() != nullptr);
    QCOMPARE(menu->activeAction()->objectName(), active);
    // The announcement is the word for the menu followed by the active entry, as in "メニュー 答えコピー"
    // for the row with an answer.
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain),
             QStringLiteral("メニュー ") + menu->activeAction()->text());
    // A right click opens it with nothing active, as menus of the mouse do.
    CloseMenu(menu);
    QVERIFY(OpenPopup(FMain->MCalcText));
    QCOMPARE(menu->activeAction(), nullptr);
    CloseMenu(menu);
  }

  // The longest texts the engine makes, in the window's font (see usesTheWindowFont).
  void everyValueCanBeReadWhole_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("text");
    // Values here are multiples of about 3.645E-4951, the smallest step of the 80-bit format.
    // 1E-4950 is 2.74 steps and is stored as 3; a third of that is one step, hence 3.645 and not
    // 3.333.
    QTest::newRow("smallest subnormal") << "-1E-4950 を 3 で 割る"
                                        << "-3.64519953188247E-4951";
    QTest::newRow("largest magnitude") << "-1.18973149535723E+4932"
                                       << "-1.18973149535723E4932";
    QTest::newRow("negative exponent") << "1E-20 と 3 の 商"
                                       << "3.33333333333333E-21";
    // Fifteen significant digits are shown, the last one rounded, so two thirds end in 7.
    QTest::newRow("fixed, last digit") << "-2 と 3 の 商"
                                       << "-0.666666666666667";
    // A small quotient such as this is still written out in full, while 1E-20 divided by 3 above
    // goes over to an exponent.
    QTest::newRow("small fixed") << "-1 と 30000 の 商"
                                 << "-0.0000333333333333333";
    QTest::newRow("four-digit exponent") << "-1E+4000 と 3 の 商"
                                         << "-3.33333333333333E3999";
  }
  void everyValueCanBeReadWhole() {
    QFETCH(QString, sentence);
    QFETCH(QString, text);
    QListView* list = FMain->LBStack;
    const QFont font = list->font();

    // Below a short value, so that the row is not the first the list measures.
    Type(FMain->MCalcText, "7 " + sentence);
    ClickButton(FMain->BCalc);
    QCOMPARE(ListRows(), (QStringList{text, "7"}));
    const QModelIndex row = list->model()->index(0, 0);
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), text);
    // Lets the list finish its pending layout, so that the scroll bar and the row rectangles below
    // are the final ones.
    QApplication::processEvents();

    // The text starts inside the list and, scrolled to the right, ends inside it.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int width = QFontMetrics(font).horizontalAdvance(text);
    QVERIFY(list->visualRect(row).left() + margin >= 0);
    QScrollBar* bar = list->horizontalScrollBar();
    QVERIFY(bar->isVisible());
    bar->setValue(bar->maximum());
    // After scrolling to the end, left() is negative by the distance scrolled. Adding margin and
    // text width gives the right end of the text, which has to lie within the viewport.
    QVERIFY2(list->visualRect(row).left() + margin + width <= list->viewport()->width(),
             qPrintable(QString::number(list->visualRect(row).left() + margin + width)));

    // The answer box shows the start, its sign first; when the end is cut, the tooltip has the
    // whole value.
    QLineEdit* answer = FMain->EAnswer;
    // Drawing the box makes the line edit settle how far its text is scrolled, on which
    // cursorPositionAt() depends.
    answer->grab();
    QCOMPARE(answer->text(), text);
    const int middle = answer->height() / 2;
    // Position 0 near the left edge means that the text begins there, so the sign has not been
    // scrolled out of sight.
    QCOMPARE(answer->cursorPositionAt(QPoint(4, middle)), 0);
    // A position near the right edge that is smaller than the length means that characters are cut
    // off there. Only then is the tooltip required.
    if (answer->cursorPositionAt(QPoint(answer->width() - 4, middle)) < text.size()) {
      QCOMPARE(answer->toolTip(), text);
    }
  }

  // The counterpart of everyValueCanBeReadWhole: when the values fit, there is no scroll bar, and
  // neither the top row nor the answer box offers a tooltip.
  void shortValuesNeedNoScrolling() {
    Type(FMain->MCalcText, "-99999999999999 0.25 7");
    ClickButton(FMain->BCalc);
    QApplication::processEvents();
    QVERIFY(!FMain->LBStack->horizontalScrollBar()->isVisible());
    QVERIFY(FMain->LBStack->model()->index(0, 0).data(Qt::ToolTipRole).isNull());
    QVERIFY(FMain->EAnswer->toolTip().isEmpty());
  }

  void listsAMillionValuesLazily() {
    constexpr int kValues = 1000000;
    // The values go straight to the engine's stack, so the window has to be told to refresh its
    // list. The last value pushed is on top: row 0 shows 1000000 and row r shows 1000000 - r.
    for (int i = 1; i <= kValues; ++i)
      zanvel::PushValue(i);
    FMain->RefreshStackList();
    QListView* list = FMain->LBStack;
    // With uniform sizes the view measures one row and uses the result for all of them. Without
    // that, laying out the list would ask for the size of every single row.
    QVERIFY(list->uniformItemSizes());
    QCOMPARE(list->model()->rowCount(), kValues);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), 12);
    list->scrollToBottom();
    QApplication::processEvents();
    QVERIFY(list->verticalScrollBar()->value() > 0);
    // At once at the bottom row, and the keys and a click reach the rows they should.
    const QPoint bottom(4, list->viewport()->height() / 12 * 12 - 2);  // the last whole row
    QCOMPARE(list->indexAt(bottom).data().toString(), QStringLiteral("1"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentIndex().row(), kValues - 1);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), kValues - 2);
    // Row kValues - 3 holds the value 3 and lies just above the current row. It has to be on
    // screen already, because the click that follows goes to its position.
    const QRect second = list->visualRect(list->model()->index(kValues - 3, 0));
    QVERIFY(list->viewport()->rect().contains(second.center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("3"));
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
    // Only the rows that were on screen were formatted.
    const std::size_t formatted = zanvel::ui::StackListTestHooks::FormattedRows(*FMain->StackRows);
    QVERIFY2(formatted < 1000, qPrintable(QString::number(formatted)));
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("1000000"));
    QCOMPARE(list->model()->index(kValues - 1, 0).data().toString(), QStringLiteral("1"));
    zanvel::ClearStack();
  }

  // The input method is opened when the focus enters the input box, not when it leaves: Tab away
  // adds nothing, Shift+Tab back adds one, and 御破算, which returns the focus there, adds the
  // second.
  void inputMethodOpensAtFocus() {
    QList<QWidget*> opened;
    zanvel::ui::SetImeOpener([&](QWidget* widget) { opened << widget; });
    QTest::keyClick(FMain->MCalcText, Qt::Key_Tab);
    QVERIFY(opened.isEmpty());
    QTest::keyClick(FMain->BCalc, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(opened, QList<QWidget*>{FMain->MCalcText});
    ClickButton(FMain->BClear);  // gives the focus back to the input box
    QCOMPARE(opened.size(), 2);
    zanvel::ui::SetImeOpener({});
  }

  void destroyingTheWindowFreesTheStack() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, "1 2 3");
    ClickButton(FMain->BCalc);
    QVERIFY(!zanvel::StackEmpty());
    zanvel::test::DestroyWindows();
    QVERIFY(FMain == nullptr);
    QVERIFY(zanvel::StackEmpty());
    // The window's message sink left with it.
    zanvel::ShowMessage("x");
    QVERIFY(recorder.boxes.empty());
    // cleanup() destroys the windows after every test, so there have to be windows for it again.
    zanvel::test::CreateWindows();
  }

  // About two thousand million steps: long enough to act on while it runs.
  static QString LongRun() { return QStringLiteral("7 2147483647 複写 組合せ"); }

  // The window lives during a long run, says that it is calculating, and Escape stops it like
  // a failure: no answer, the stack as it is, and a box that says so.
  static bool ShowsBusy() { return FMain->EAnswer->text() == QStringLiteral("計算中…"); }
  // The callback acts in the middle of the run: it notes the busy text and the cursor, has the
  // window drawn, presses 計算 once more and then stops the run. The checks after the press look at
  // what it noted and at the state the stopped run leaves.
  void escapeStopsALongCalculation() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, LongRun());
    int paints = 0;
    QString answerDuringRun;
    int cursorDuringRun = -1;
    // The filter only counts paint events; by returning false it lets each one go on to the answer
    // box, which is drawn as usual.
    struct PaintCounter : QObject {
      int* count;
      explicit PaintCounter(int* c) : count(c) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++*count;
        return false;
      }
    } counter(&paints);
    // Set up before the press, because ClickButton() waits for the end of the run and the callback
    // has to act in between.
    zanvel::test::When(
        "the answer box to say 計算中… during the run", ShowsBusy,
        [&] {
          answerDuringRun = FMain->EAnswer->text();
          const QCursor* cursor = QApplication::overrideCursor();
          cursorDuringRun = cursor != nullptr ? cursor->shape() : -1;
          // The window is drawn while the run goes on.
          FMain->EAnswer->installEventFilter(&counter);
          FMain->EAnswer->update();
          // This wait can only succeed if the window's events are served while the calculation
          // goes on.
          if (!zanvel::test::WaitFor([&] { return paints > 0; })) {
            qWarning("%s", Expired("the answer box to be drawn during the run").constData());
          }
          QVERIFY(FMain->Calculating());
          // Another press of 計算 while it runs changes nothing.
          ClickButton(FMain->BCalc);
          PressEscape();
        },
        PressEscape);
    ClickButton(FMain->BCalc);
    FMain->EAnswer->removeEventFilter(&counter);
    QVERIFY(!FMain->Calculating());
    QVERIFY(paints > 0);
    QCOMPARE(answerDuringRun, QStringLiteral("計算中…"));
    QCOMPARE(cursorDuringRun, static_cast<int>(Qt::BusyCursor));
    QCOMPARE(recorder.Texts(BoxKind::Message), QStringList{QStringLiteral("計算を中止しました。")});
    QCOMPARE(recorder.boxes[0].caption, QStringLiteral("Zanvel"));
    QVERIFY(FMain->EAnswer->text().isEmpty());
    // The 7 was put beneath the long operation so that something remains: the stopped 組合せ has
    // taken its two operands, and the value below them is shown.
    QCOMPARE(ListRows(), QStringList{"7"});
    // An override cursor applies to the whole application, so one left behind would show every
    // window as busy.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(QApplication::focusWidget(), FMain->MCalcText);
    // The next calculation runs as ever.
    FMain->MCalcText->selectAll();
    Type(FMain->MCalcText, "2 と 3 の 和");
    ClickButton(FMain->BCalc);
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("5"));
  }

  // A press of 計算 starts a long run aside and returns to the loop that served it: the run
  // opens no event loop of its own, and its end comes through the caller's loop.
  void aLongRunReturnsToTheCallersLoop() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, LongRun());
    // The level counts the event loops nested in this thread. A loop opened by the run would make
    // it one higher when the callback reads it.
    const int levelBefore = QThread::currentThread()->loopLevel();
    int levelDuringRun = -1;
    // Were the press to wait for the run, this would end it, and the press would come back
    // with the run over.
    QTimer waitingPress;
    waitingPress.setSingleShot(true);
    QObject::connect(&waitingPress, &QTimer::timeout, FMain, [] { FMain->StopCalculation(); });
    waitingPress.start(2000);
    QElapsedTimer pressed;
    pressed.start();
    // A bare click and not ClickButton(), which would wait for the end of the run and hide whether
    // the press itself returned.
    QTest::mouseClick(FMain->BCalc, Qt::LeftButton);
    QVERIFY(FMain->Calculating());
    QVERIFY(pressed.elapsed() < 2000);
    zanvel::test::When(
        "the answer box to say 計算中… during the run", ShowsBusy,
        [&] {
          levelDuringRun = QThread::currentThread()->loopLevel();
          PressEscape();
        },
        PressEscape);
    QVERIFY(zanvel::test::WaitFor([] { return !FMain->Calculating(); }));
    QCOMPARE(levelDuringRun, levelBefore);
    QCOMPARE(recorder.Texts(BoxKind::Message), QStringList{QStringLiteral("計算を中止しました。")});
    QCOMPARE(ListRows(), QStringList{"7"});
  }

  // Long enough for the window to say that it is calculating, and ending by itself.
  static QString RunOfSomeSeconds() { return QStringLiteral("300000000 複写 組合せ"); }

  // A run that ends while the About box is open shows its answer at once, not when OK is
  // pressed.
  void runEndingUnderTheAboutBoxShowsItsAnswer() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, RunOfSomeSeconds());
    bool busyBeforeAbout = false;
    bool answeredUnderTheBox = false;
    zanvel::test::When("the answer box to say 計算中… during the run", ShowsBusy, [&] {
      busyBeforeAbout = true;
      zanvel::test::WhenModal([&] {
        const bool answered =
            zanvel::test::WaitFor([] { return FMain->EAnswer->text() == QLatin1String("1"); });
        if (!answered) {
          qWarning("%s", Expired("the answer while the About box is open").constData());
        }
        // The box's visibility is read before OK is pressed, so a true value means that the answer
        // came while the box was still open.
        answeredUnderTheBox = answered && zanvel::ui::FAbout->isVisible();
        QTest::mouseClick(zanvel::ui::FAbout->BOK, Qt::LeftButton);
      });
      FMain->MAbout->trigger();
    });
    ClickButton(FMain->BCalc);
    QVERIFY(busyBeforeAbout);
    QVERIFY(answeredUnderTheBox);
    QCOMPARE(ListRows(), QStringList{"1"});
    QVERIFY(recorder.boxes.empty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // While a run goes on the answer box has no answer: 答えコピー copies none and the menu
  // does not take 計算中… for one.
  void answerCopyDuringARunCopiesNoBusyText() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, LongRun());
    // Both start with the value that fails the test, so it cannot pass if the callback never runs.
    // A menu that does not open counts as a failure too.
    QString copied = QStringLiteral("unchanged");
    bool copyEnabled = true;
    zanvel::test::When(
        "the answer box to say 計算中… during the run", ShowsBusy,
        [&] {
          QMenu* menu = OpenPopup(FMain->MCalcText);
          copyEnabled = menu == nullptr || FMain->MACopy->isEnabled();
          if (menu != nullptr) CloseMenu(menu);
          // The handler is called directly because the entry is disabled and could not be chosen.
          // It then copies an empty text, not the busy text on display.
          FMain->MACopyClick();
          copied = QGuiApplication::clipboard()->text();
          ClickButton(FMain->BClear);
        },
        [] { ClickButton(FMain->BClear); });
    ClickButton(FMain->BCalc);
    QVERIFY(!copyEnabled);
    QCOMPARE(copied, QString());
    QVERIFY(!FMain->Calculating());
  }

  // After an answer, a run that is still going leaves 答えコピー with the answer before it; 御破算
  // during the run takes that away too.
  void answerCopyDuringARunCopiesTheAnswerBefore() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, "6 と 7 を かける");
    ClickButton(FMain->BCalc);
    // Answer() is compared here and not the text of the answer box, since the box shows the busy
    // text during a run while the last answer is kept.
    QCOMPARE(FMain->Answer(), QStringLiteral("42"));
    Type(FMain->MCalcText, LongRun());
    QString copied, copiedAfterClear = QStringLiteral("unchanged");
    bool copyEnabled = false;
    zanvel::test::When(
        "the answer box to say 計算中… during the run", ShowsBusy,
        [&] {
          QMenu* menu = OpenPopup(FMain->MCalcText);
          copyEnabled = menu != nullptr && FMain->MACopy->isEnabled();
          if (menu != nullptr) CloseMenu(menu);
          FMain->MACopyClick();
          copied = QGuiApplication::clipboard()->text();
          // Stops the run and drops the kept 42 as well, so the second copy replaces the 42 on the
          // clipboard with an empty text.
          ClickButton(FMain->BClear);
          FMain->MACopyClick();
          copiedAfterClear = QGuiApplication::clipboard()->text();
        },
        [] { ClickButton(FMain->BClear); });
    ClickButton(FMain->BCalc);
    QVERIFY(copyEnabled);
    QCOMPARE(copied, QStringLiteral("42"));
    QCOMPARE(copiedAfterClear, QString());
    QVERIFY(!FMain->Calculating());
  }

  // A message that the user takes long to answer is not calculating time.
  void slowlyAnsweredMessageIsNotBusy() {
    BoxRecorder recorder;
    QString answerAtMessage;
    bool busyAtMessage = true;
    // Runs while the message is up. The wait of 800 ms stands for a slow user: if that time
    // counted as calculating, the busy text and cursor could appear behind the box.
    recorder.onBox = [&](const zanvel::ui::BoxRequest&) {
      QTest::qWait(800);
      answerAtMessage = FMain->EAnswer->text();
      busyAtMessage = QApplication::overrideCursor() != nullptr;
    };
    Type(FMain->MCalcText, "9 と 0 の 階乗 1 たす");
    ClickButton(FMain->BCalc);
    QCOMPARE(recorder.Texts(BoxKind::Message), QStringList{"数値が範囲外です"});
    QCOMPARE(answerAtMessage, QString());
    QVERIFY(!busyAtMessage);
    // 階乗 refuses 0 and leaves it on the stack, so the list shows 0 above 9. The 1 and たす behind it
    // are not reached.
    QCOMPARE(ListRows(), (QStringList{"0", "9"}));
  }

  // 御破算 stops a run without a word, unlike Escape, which reports it in a box. It also empties the
  // input, the answer, the list and the stack, so nothing of the stopped run comes back
  // afterwards.
  void clearStopsALongCalculation() {
    BoxRecorder recorder;
    Type(FMain->MCalcText, LongRun());
    zanvel::test::When(
        "the calculation to run", [] { return FMain->Calculating(); },
        [] { ClickButton(FMain->BClear); });
    ClickButton(FMain->BCalc);
    QVERIFY(!FMain->Calculating());
    QVERIFY(recorder.boxes.empty());
    QVERIFY(FMain->MCalcText->toPlainText().isEmpty());
    QVERIFY(FMain->EAnswer->text().isEmpty());
    QCOMPARE(ListRows(), QStringList());
    QVERIFY(zanvel::StackEmpty());
  }

  // Ending the program during a run stops it; the loop ends and nothing is shown.
  void endingDuringALongCalculation_data() {
    QTest::addColumn<bool>("exitButton");
    QTest::newRow("終了") << true;
    QTest::newRow("window closed") << false;
  }
  void endingDuringALongCalculation() {
    QFETCH(bool, exitButton);
    BoxRecorder recorder;
    Type(FMain->MCalcText, LongRun());
    // Pressed from the program's loop, which the run does not hold up.
    QTimer::singleShot(0, FMain, [] { QTest::mouseClick(FMain->BCalc, Qt::LeftButton); });
    // Waits for Calculating() and not for the busy text, so the program is ended as soon as the
    // run has begun.
    zanvel::test::When(
        "the calculation to run", [] { return FMain->Calculating(); },
        [exitButton] {
          if (exitButton) {
            ClickButton(FMain->BExit);
          } else {
            FMain->close();
          }
        });
    // 0 is the program's normal end; -1 would mean that the guard had to break off a loop which
    // the stopped run kept going.
    QCOMPARE(RunMessageLoop(), 0);
    QVERIFY(!FMain->Calculating());
    QVERIFY(recorder.boxes.empty());
  }

  void exitButtonEndsTheLoop() {
    // Queued first and served once the loop runs: an exit asked for before exec() would have no
    // loop to end.
    QTimer::singleShot(0, FMain, [] { ClickButton(FMain->BExit); });
    QCOMPARE(RunMessageLoop(), 0);
  }

  void closingTheWindowEndsTheLoop() {
    // Also with the help viewer open: only the main window counts.
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    BoxRecorder recorder;
    FMain->MHelpClick();
    // By default Qt ends the loop only when the last window is closed. With the viewer visible,
    // the loop can end here only because closing the main window ends it.
    QVERIFY(zanvel::ui::Application()->HelpViewer().isVisible());
    QTimer::singleShot(0, FMain, [] { FMain->close(); });
    QCOMPARE(RunMessageLoop(), 0);
    QVERIFY(recorder.boxes.empty());
  }
};

ZANVEL_UI_TEST_MAIN(MainWindowTest)

#include "main_window_test.moc"
