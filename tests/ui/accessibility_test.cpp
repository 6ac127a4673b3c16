// What assistive technology gets from the windows, through Qt's accessibility interface: names,
// roles and descriptions, the events after a calculation, the stack list's rows, the popup
// menu and the help viewer from the keyboard, visible focus, the desktop's palette, and
// nothing cut at a larger scale. Runs on a real X server with the accessibility bus, where the
// toolkit's accessibility is active as under a screen reader.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QWindow>
#include <QtMath>
#include <climits>
#include <utility>

#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/announce.h"
#include "ui/controls.h"
#include "ui/helpviewer.h"

using zanvel::test::Type;
using zanvel::test::WhenModal;
using zanvel::ui::FAbout;
using zanvel::ui::FMain;

namespace {

// Looks up the interface a screen reader would be given for the object. Qt keeps and owns it, so
// callers do not delete it. Qt answers null for an object it has no interface for, and most tests
// here use the result without checking.
QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

void Calculate(const QString& sentence) {
  FMain->MCalcText->setFocus();
  FMain->MCalcText->selectAll();
  Type(FMain->MCalcText, sentence);
  zanvel::test::Calculate();
}

// The rows of the stack list as the accessibility interface gives them: name, description.
QList<QStringList> AccessibleRows() {
  QList<QStringList> rows;
  // The interface and its rows are read afresh at each call, so this can be polled inside
  // ZANVEL_WAIT_COMPARE while the stack is still changing.
  QAccessibleInterface* list = Accessible(FMain->LBStack);
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* row = list->child(i);
    rows << QStringList{row->text(QAccessible::Name), row->text(QAccessible::Description)};
  }
  return rows;
}

// Whether `control` looks different with the keyboard focus than without it.
bool FocusIsVisible(QWidget* control, QWidget* elsewhere) {
  // The picture without focus has to come first, and `elsewhere` has to be a different control
  // that accepts the focus. If it were `control` itself, both pictures would show the focus and
  // the result would be false.
  elsewhere->setFocus();
  QApplication::processEvents();
  const QImage without = control->grab().toImage();
  control->setFocus();
  // Focus moves asynchronously on a real X server. If it does not arrive, the warning tells a
  // timeout apart from a control that draws no focus, as both return false.
  if (!zanvel::test::WaitFor([control] { return control->hasFocus(); })) {
    qWarning("%s", zanvel::test::Expired("the focus to move").constData());
    return false;
  }
  QApplication::processEvents();
  const QImage with = control->grab().toImage();
  // One differing pixel is enough. Only what the control paints within its own area counts,
  // because grab() renders that widget and its children.
  return with != without;
}

// The texts of the labels and buttons of `window` that are not shown whole: wider than their
// control, or the control not wholly inside the window.
QStringList CutTexts(QWidget* window) {
  QStringList cut;
  // The window's own coordinates, starting at 0,0. Controls are mapped into them below.
  const QRect client = window->rect();
  for (QWidget* control : window->findChildren<QWidget*>()) {
    // Asks whether the control would be visible if the window were shown, so controls hidden on
    // purpose are left out even when the window itself is not up.
    if (!control->isVisibleTo(window)) continue;
    QString text;
    int room = 0;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // A label with no text, such as one that holds only a picture, has nothing to cut. It is
      // also spared the test of lying inside the window.
      if (label->text().isEmpty()) continue;
      text = label->text();
      room = label->contentsRect().width();
      if (label->wordWrap()) {
        // A wrapping label needs the height its text takes at its width.
        if (label->heightForWidth(room) > label->contentsRect().height()) cut << text;
        // The width test below measures the text as one line, which a wrapped text normally
        // exceeds. INT_MAX switches that test off for wrapping labels, while the test of lying
        // inside the window still applies.
        room = INT_MAX;
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      text = button->text();
      // Takes the style's margin off at both sides. With a margin of 4, a button 75 wide leaves 67
      // for its caption.
      room = button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
    } else {
      // Other kinds of widget, such as edit boxes and lists, are not measured, since they can
      // scroll their contents.
      continue;
    }
    // A control's own position is relative to its parent, which may be a panel, so it is mapped to
    // the window before the comparison.
    const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
    // A text exactly as wide as its room passes. The whole rectangle of the control must lie
    // inside the window, so one hanging over the edge by a single pixel is reported even if its
    // text fits.
    if (control->fontMetrics().horizontalAdvance(text) > room || !client.contains(at)) {
      cut << text;
    }
  }
  return cut;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // Waits here once, because the tests depend on accessibility being active: events and
  // announcements are what several of them record.
  void initTestCase() {
    // The accessibility bridge switches on once it has found the bus.
    ZANVEL_WAIT("the accessibility bridge to find the bus", QAccessible::isActive());
    // A desktop font larger than the toolkit's plain 9 points, as a platform theme sets it.
    if (qEnvironmentVariableIsSet("ZANVEL_TEST_DESKTOP_POINTS")) {
      // Set before init() creates the first windows, so that they are built with this font from
      // the start.
      QFont desktop = QApplication::font();
      desktop.setPointSizeF(qEnvironmentVariable("ZANVEL_TEST_DESKTOP_POINTS").toDouble());
      QApplication::setFont(desktop);
    }
  }
  void init() {
    // The clipboard outlives the windows. Without this, a text copied by an earlier case could
    // satisfy a later wait for the same text.
    QGuiApplication::clipboard()->clear();
    zanvel::test::CreateWindows();
  }
  // Qt Test calls this after a failed case too, so the next init() does not meet the old windows.
  void cleanup() { zanvel::test::DestroyWindows(); }

  // The column "described" says only whether a description has to exist, not its wording. Roles
  // travel through the table as int and are cast back for the comparison.
  void controlsAreNamedInJapanese_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");
    QTest::newRow("window") << "FMain" << int(QAccessible::Window) << "Zanvel for Win32" << true;
    QTest::newRow("input box") << "MCalcText" << int(QAccessible::EditableText) << "計算文入力"
                               << true;
    QTest::newRow("stack list") << "LBStack" << int(QAccessible::List) << "スタック状態表示"
                                << true;
    QTest::newRow("answer box") << "EAnswer" << int(QAccessible::EditableText) << "答え" << true;
    QTest::newRow("clear") << "BClear" << int(QAccessible::Button) << "御破算" << true;
    QTest::newRow("calculate") << "BCalc" << int(QAccessible::Button) << "計算" << true;
    QTest::newRow("exit") << "BExit" << int(QAccessible::Button) << "終了" << true;
    QTest::newRow("heading of the list")
        << "Label1" << int(QAccessible::StaticText) << "スタック状態表示" << false;
    QTest::newRow("heading of the answer")
        << "Label3" << int(QAccessible::StaticText) << "答え" << false;
    QTest::newRow("popup menu") << "PopupMenu1" << int(QAccessible::PopupMenu) << "メニュー"
                                << false;
  }
  void controlsAreNamedInJapanese() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, described);
    // findChild() looks among descendants only, so the window itself cannot be found by name and
    // gets a case of its own.
    QObject* object = control == "FMain" ? FMain : FMain->findChild<QObject*>(control);
    QVERIFY(object != nullptr);
    QAccessibleInterface* iface = Accessible(object);
    QVERIFY(iface != nullptr && iface->isValid());
    QCOMPARE(iface->role(), QAccessible::Role(role));
    QCOMPARE(iface->text(QAccessible::Name), name);
    // Works in both directions: a control marked true must have a description, and the headings
    // and the menu, marked false, must have none.
    QCOMPARE(!iface->text(QAccessible::Description).isEmpty(), described);
  }

  void answerBoxIsReadOnlyAndInputBoxEditable() {
    QVERIFY(Accessible(FMain->EAnswer)->state().readOnly);
    QVERIFY(!Accessible(FMain->EAnswer)->state().editable);
    QVERIFY(Accessible(FMain->MCalcText)->state().editable);
    QVERIFY(!Accessible(FMain->MCalcText)->state().readOnly);
    // Nothing has been clicked or typed since init(), so this also fixes where the focus starts:
    // in the input box.
    QVERIFY(Accessible(FMain->MCalcText)->state().focused);
  }

  void menuEntriesAreNamedLikeTheirCaptions() {
    QStringList names;
    QAccessibleInterface* menu = Accessible(FMain->PopupMenu1);
    for (int i = 0; i < menu->childCount(); ++i) {
      // Separators are children of the menu too, but have no caption to compare. The remaining
      // names are compared in order, so moving an entry fails the test as well.
      if (menu->child(i)->role() == QAccessible::Separator) continue;
      names << menu->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(names,
             (QStringList{"答えコピー", "計算文コピー", "計算文貼り付け", "ﾍﾙﾌﾟ", "ﾊﾞｰｼﾞｮﾝ情報"}));
  }

  void aboutBoxIsNamed() {
    QAccessibleInterface* box = Accessible(FAbout);
    QCOMPARE(box->role(), QAccessible::Dialog);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(Accessible(FAbout->BOK)->role(), QAccessible::Button);
    QCOMPARE(Accessible(FAbout->BOK)->text(QAccessible::Name), QStringLiteral("OK"));
    QCOMPARE(Accessible(FAbout->Image1)->text(QAccessible::Name),
             QStringLiteral("Zanvel のアイコン"));
    QString remark;
    QString description;
    QList<int> lineRoles;
    // The lambda is set up first and runs while the box is open. It collects the values and closes
    // the box, and the comparisons follow once trigger() has returned. A failing comparison thus
    // cannot leave the modal box open.
    WhenModal([&] {
      remark = Accessible(FAbout->LMessage)->text(QAccessible::Name);
      description = Accessible(FAbout)->text(QAccessible::Description);
      for (QLabel* line : {FAbout->Label2, FAbout->Label3, FAbout->LMessage, FAbout->Label1}) {
        lineRoles << Accessible(line)->role();
      }
      QTest::keyClick(FAbout->BOK, Qt::Key_Return);
    });
    FMain->MAbout->trigger();
    // This is the first opening since init() made the windows, and the first remark of the list is
    // expected for it.
    QCOMPARE(remark, zanvel::ui::TFAbout::kRemarks[0]);
    // Every line, the remark of this opening included, in the box's description, which a
    // screen reader reads when the box opens; the lines themselves are paragraphs.
    QCOMPARE(description, QStringLiteral("Zanvel for Win32  ver. 1.00。 ") +
                              zanvel::ui::TFAbout::kCreditLine + QStringLiteral("。 ") +
                              zanvel::ui::TFAbout::kRemarks[0] + QStringLiteral(" ") +
                              zanvel::ui::TFAbout::kContactLine + QStringLiteral("。"));
    // A count and a value: four times Paragraph, one for each label visited in the loop above.
    QCOMPARE(lineRoles, QList<int>(4, QAccessible::Paragraph));
  }

  void helpViewerIsNamed() {
    // The viewer is examined without being opened, so its names and descriptions have to be there
    // before it is first shown.
    zanvel::ui::THelpViewer& viewer = zanvel::ui::Application()->HelpViewer();
    QCOMPARE(Accessible(&viewer)->role(), QAccessible::Window);
    QAccessibleInterface* text = Accessible(viewer.Browser());
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("ヘルプ本文"));
    QVERIFY(!text->text(QAccessible::Description).isEmpty());
    QStringList buttons;
    for (QPushButton* button : viewer.findChildren<QPushButton*>()) {
      QCOMPARE(Accessible(button)->role(), QAccessible::Button);
      QVERIFY(!Accessible(button)->text(QAccessible::Description).isEmpty());
      buttons << Accessible(button)->text(QAccessible::Name);
    }
    // findChildren() gives the buttons in the order of the object tree, which is not what is
    // tested. Sorting goes by character code, where 戻 (U+623B) comes before 目 (U+76EE), hence the
    // order expected below.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"戻る", "目次"}));
  }

  // Each row gives a sentence to run first, a second one whose announcement is recorded, and the
  // answer expected from the second.
  void answerIsAnnounced_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("answer");
    QTest::newRow("a new answer") << "1"
                                  << "3 と 4 を たす"
                                  << "7";
    // Both sentences give 7, so the text in the answer box does not change. An announcement raised
    // only on a changed text would be missing here.
    QTest::newRow("the same answer again") << "3 と 4 を たす"
                                           << "7 {again}"
                                           << "7";
    // Minus 10 to the power 4000, divided by 3, is -3.33... times 10 to the power 3999. The point
    // is that the answer is announced in full, with its 15 digits and its exponent.
    QTest::newRow("a long answer") << "1"
                                   << "-1E+4000 と 3 の 商"
                                   << "-3.33333333333333E3999";
    // Long enough for the window to say that it is calculating before the answer comes.
    QTest::newRow("after a long run") << "1"
                                      << "300000000 複写 組合せ"
                                      << "1";
  }
  void answerIsAnnounced() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, answer);
    Calculate(first);
    ZANVEL_WAIT("the first answer", !FMain->EAnswer->text().isEmpty());
    // Created only after the first answer is there, so the events of the first calculation are not
    // mistaken for those of the second.
    zanvel::test::AccessibleEventRecorder recorder;
    Calculate(second);
    ZANVEL_WAIT_COMPARE("the second answer", FMain->EAnswer->text(), answer);
    // The text can be in the box before pending events have been handled, so they are given a turn
    // before the recorder is read.
    QApplication::processEvents();
    // The last text the answer box announced is the whole answer, and the box reads it back.
    const QStringList texts = recorder.TextsOf(FMain->EAnswer);
    QVERIFY(!texts.isEmpty());
    // Earlier texts may have been recorded on the way, so only the last one has to be the answer.
    QCOMPARE(texts.last(), answer);
    QAccessibleTextInterface* text = Accessible(FMain->EAnswer)->textInterface();
    QVERIFY(text != nullptr);
    // Reads from 0 to the character count, the way assistive technology fetches the content, so a
    // shortened text would show here.
    QCOMPARE(text->text(0, text->characterCount()), answer);
    // And the window says it, wherever the focus is.
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain), QStringLiteral("答え ") + answer);
  }

  // What the window says without moving the focus, besides the answer.
  void clearingAndEmptyAnswersAreAnnounced() {
    // The sentence leaves nothing on the stack, so there is no value to show, and the window says
    // so in words instead of staying silent.
    Calculate(QStringLiteral("{nothing}"));
    ZANVEL_WAIT_COMPARE("the empty answer announced", zanvel::ui::LastAnnouncement(FMain),
                        QStringLiteral("答え なし"));
    QTest::mouseClick(FMain->BClear, Qt::LeftButton);
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain),
             QStringLiteral("計算文、答え、スタックをすべて消しました。"));
    // A failure is told by its box, and the last announcement stays what it was.
    WhenModal([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    // Adding needs two values and only the 5 is there, so the calculation ends in the error box
    // that the lambda above dismisses.
    Calculate(QStringLiteral("5 たす"));
    ZANVEL_WAIT("the message box to close", QApplication::activeModalWidget() == nullptr);
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain),
             QStringLiteral("計算文、答え、スタックをすべて消しました。"));
    // The status line, after the controls, holds the notification that raises each text.
    QAccessibleInterface* window = Accessible(FMain);
    // The status line is expected as the last child, so that the positions of the real controls
    // before it do not shift. The lookup by index and indexOfChild() below must agree on that
    // place.
    QAccessibleInterface* line = window->child(window->childCount() - 1);
    QCOMPARE(line->role(), QAccessible::StatusBar);
    QCOMPARE(window->indexOfChild(line), window->childCount() - 1);
    QCOMPARE(line->childCount(), 1);
    QCOMPARE(line->child(0)->role(), QAccessible::Notification);
    // The notification carries the very text of the last announcement, so a screen reader that
    // goes back to the line finds what was said.
    QCOMPARE(line->child(0)->text(QAccessible::Name), zanvel::ui::LastAnnouncement(FMain));
  }

  void messageBoxIsAnAlert() {
    // Has to exist before the calculation starts, since the alert is raised as soon as the box
    // comes up.
    zanvel::test::AccessibleEventRecorder recorder;
    // No role has this value, so the comparison after the calculation fails if the box never
    // appeared.
    int role = -1;
    QString name;
    QStringList texts;
    // A QVERIFY inside the lambda returns from the lambda only. The test function goes on, which
    // is why the collected values are compared again outside.
    WhenModal([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QAccessibleInterface* iface = Accessible(box);
      role = iface->role();
      name = iface->text(QAccessible::Name);
      for (int i = 0; i < iface->childCount(); ++i) {
        // Takes the children of the box without regard to kind, buttons and icon included. The
        // check below therefore asks whether the message is among them, not where.
        texts << iface->child(i)->text(QAccessible::Name);
      }
      // The alert is raised while the box is up, from the box itself.
      bool raised = false;
      for (const zanvel::test::AccessibleEvent& event : recorder.Of(QAccessible::Alert)) {
        raised = raised || event.object == box;
      }
      QVERIFY(raised);
      // Return presses the default button. It comes last, because the box and its interface must
      // still exist for the reads above.
      QTest::keyClick(box, Qt::Key_Return);
    });
    Calculate(QStringLiteral("5 たす"));
    ZANVEL_WAIT("the message box to close", QApplication::activeModalWidget() == nullptr);
    QCOMPARE(role, int(QAccessible::AlertMessage));
    QCOMPARE(name, QStringLiteral("Zanvel"));
    QVERIFY2(texts.contains(QStringLiteral("スタックが空です")), qPrintable(texts.join('|')));
    // No answer is announced after a failure.
    QCOMPARE(recorder.TextsOf(FMain->EAnswer).filter(QRegularExpression(".")), QStringList());
  }

  void listRowsGiveWholeValueAndPosition() {
    // Leaves three values: the quotient, then 2, then 3 on top. The list shows the top first, so 3
    // is row "1 / 3" and the quotient "3 / 3".
    Calculate(QStringLiteral("-1E+4000 と 3 の 商 2 と 3"));
    ZANVEL_WAIT_COMPARE("three rows in the list", FMain->LBStack->model()->rowCount(), 3);
    QAccessibleInterface* list = Accessible(FMain->LBStack);
    QCOMPARE(list->childCount(), 3);
    // The list also offers itself as a table, and each row as a cell of it. Both views must agree
    // on the number of rows and on their index.
    QVERIFY(list->tableInterface() != nullptr);
    QCOMPARE(list->tableInterface()->rowCount(), 3);
    QCOMPARE(
        AccessibleRows(),
        (QList<QStringList>{{"3", "1 / 3"}, {"2", "2 / 3"}, {"-3.33333333333333E3999", "3 / 3"}}));
    for (int i = 0; i < 3; ++i) {
      QAccessibleInterface* row = list->child(i);
      QCOMPARE(row->role(), QAccessible::ListItem);
      QVERIFY(row->tableCellInterface() != nullptr);
      QCOMPARE(row->tableCellInterface()->rowIndex(), i);
      // Goes from index to row and back, so a row that reports a wrong place in its list is
      // caught.
      QCOMPARE(list->indexOfChild(row), i);
    }

    // The rows follow the stack: a new calculation, then the clear button.
    Calculate(QStringLiteral("9"));
    // One row, not four: the new calculation does not keep the three values of the one before.
    ZANVEL_WAIT_COMPARE("the new row", AccessibleRows(), (QList<QStringList>{{"9", "1 / 1"}}));
    QTest::mouseClick(FMain->BClear, Qt::LeftButton);
    ZANVEL_WAIT_COMPARE("the list to empty", Accessible(FMain->LBStack)->childCount(), 0);
  }

  void popupOpensFromTheKeyboard_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Six controls with two ways of opening the menu each, so twelve cases.
    for (const char* control : {"MCalcText", "BCalc", "BClear", "BExit", "LBStack", "EAnswer"}) {
      QTest::addRow("Menu key on %s", control) << control << int(Qt::Key_Menu) << 0;
      QTest::addRow("Shift+F10 on %s", control)
          << control << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
  }
  void popupOpensFromTheKeyboard() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto* widget = FMain->findChild<QWidget*>(control);
    widget->setFocus();
    // The menu is placed by the focused control, so the key must not be sent before the focus has
    // arrived.
    ZANVEL_WAIT("the focus on the control", widget->hasFocus());
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu* menu = FMain->PopupMenu1;
    ZANVEL_WAIT("the popup menu to show", menu->isVisible());
    // Opened at the focused control.
    const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The corner of the menu must lie within the control, unless there is no room to the right.
    // With the control's centre at x 900, a menu 200 wide and a screen 1024 wide, 1100 is off the
    // screen, so the menu may have been moved and its position is not judged.
    QVERIFY2(at.contains(menu->geometry().topLeft()) ||
                 !menu->screen()->geometry().contains(at.center() + QPoint(menu->width(), 0)),
             qPrintable(QStringLiteral("menu at %1,%2")
                            .arg(menu->geometry().left())
                            .arg(menu->geometry().top())));
    QTest::keyClick(menu, Qt::Key_Escape);
    ZANVEL_WAIT("the popup menu to close", !menu->isVisible());
  }

  // The number is how often Down is pressed in the freshly opened menu. The first press goes to
  // the first entry, and separators are stepped over and do not count.
  void everyMenuEntryByKeyboard_data() {
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("entry");
    QTest::newRow("答えコピー") << 1 << "MACopy";
    QTest::newRow("計算文コピー") << 2 << "MSCopy";
    QTest::newRow("計算文貼り付け") << 3 << "MPaste";
    QTest::newRow("ﾍﾙﾌﾟ") << 4 << "MHelp";
    QTest::newRow("ﾊﾞｰｼﾞｮﾝ情報") << 5 << "MAbout";
  }
  void everyMenuEntryByKeyboard() {
    QFETCH(int, downs);
    QFETCH(QString, entry);
    // The help entry opens this file, so it is set before the menu is used.
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    Calculate(QStringLiteral("6 と 7 を かける"));
    ZANVEL_WAIT_COMPARE("the answer 42", FMain->EAnswer->text(), QStringLiteral("42"));
    // Differs from both the answer 42 and the sentence typed. A copy entry has to replace it to
    // pass, and the paste entry has to bring exactly this text into the input box.
    QGuiApplication::clipboard()->setText(QStringLiteral("1 2 たす"));
    FMain->MCalcText->setFocus();
    QTest::keyClick(FMain->MCalcText, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = FMain->PopupMenu1;
    ZANVEL_WAIT("the popup menu to show", menu->isVisible());
    for (int i = 0; i < downs; ++i)
      QTest::keyClick(menu, Qt::Key_Down);
    // Checked before Return is pressed, so a wrong count shows as the wrong entry and not as some
    // later wait running out.
    QCOMPARE(menu->activeAction()->objectName(), entry);
    bool aboutShown = false;
    if (entry == "MAbout") {
      // Set up before Return is sent, because the About box is modal and has to be closed from
      // within.
      WhenModal([&] {
        aboutShown = QApplication::activeModalWidget() == FAbout;
        QTest::keyClick(FAbout->BOK, Qt::Key_Return);
      });
    }
    QTest::keyClick(menu, Qt::Key_Return);
    ZANVEL_WAIT("the popup menu to close", !menu->isVisible());
    if (entry == "MACopy") {
      ZANVEL_WAIT_COMPARE("the answer on the clipboard", QGuiApplication::clipboard()->text(),
                          QStringLiteral("42"));
    } else if (entry == "MSCopy") {
      ZANVEL_WAIT_COMPARE("the sentence on the clipboard", QGuiApplication::clipboard()->text(),
                          QStringLiteral("6 と 7 を かける"));
    } else if (entry == "MPaste") {
      ZANVEL_WAIT_COMPARE("the pasted sentence", FMain->MCalcText->toPlainText(),
                          QStringLiteral("1 2 たす"));
    } else if (entry == "MHelp") {
      ZANVEL_WAIT("the help viewer to show", zanvel::ui::Application()->HelpViewer().isVisible());
      zanvel::ui::Application()->HelpViewer().close();
    } else {
      // True only if the modal window was the About box itself, not just any box.
      ZANVEL_WAIT("the About box to show", aboutShown);
    }
  }

  void helpViewerByKeyboard() {
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    FMain->MHelp->trigger();
    zanvel::ui::THelpViewer& viewer = zanvel::ui::Application()->HelpViewer();
    ZANVEL_WAIT_ACTIVE("the help viewer to be active", &viewer);
    QTextBrowser* browser = viewer.Browser();
    auto buttons = viewer.findChildren<QPushButton*>();
    // The buttons are told apart by caption, as findChildren() promises no particular meaning for
    // their order.
    QPushButton* contents =
        buttons.value(0)->text() == "目次" ? buttons.value(0) : buttons.value(1);
    QPushButton* back = contents == buttons.value(0) ? buttons.value(1) : buttons.value(0);
    browser->setFocus();
    ZANVEL_WAIT("the focus in the help text", browser->hasFocus());

    // The body is a document with a caret, read line by line; the caret starts at the
    // contents.
    QAccessibleInterface* document = Accessible(browser);
    QCOMPARE(document->role(), QAccessible::Document);
    QVERIFY(document->state().readOnly);
    QAccessibleTextInterface* text = document->textInterface();
    QVERIFY(text != nullptr);
    // Filled by each call below with the offsets of the line it returned.
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
             QStringLiteral("目次\n"));
    // The caret moves although the text is read-only, which is what lets a screen reader follow it
    // line by line.
    QTest::keyClick(browser, Qt::Key_Down);
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
             QStringLiteral("Zanvel とは\n"));
    // `start` still holds the beginning of the second line from the call before, so the line
    // before it is the first one again.
    QCOMPARE(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("目次\n"));

    // Tab reaches the first link of the contents, shown as a selection and said, and Enter
    // follows it: the caret goes to the heading there, which is said.
    QTest::keyClick(browser, Qt::Key_Tab);
    QVERIFY(browser->hasFocus());
    QVERIFY(browser->textCursor().hasSelection());
    QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("Zanvel とは"));
    ZANVEL_WAIT_COMPARE("the link said", zanvel::ui::LastAnnouncement(&viewer),
                        QStringLiteral("Zanvel とは リンク"));
    QTest::keyClick(browser, Qt::Key_Return);
    ZANVEL_WAIT_COMPARE("the linked section", browser->source().fragment(),
                        QStringLiteral("intro"));
    // Following the link has put a step into the history, so there is now a page to go back to.
    QVERIFY(back->isEnabled());
    QCOMPARE(zanvel::ui::LastAnnouncement(&viewer), QStringLiteral("Zanvel とは"));
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
             QStringLiteral("Zanvel とは\n"));

    // Tab leaves the text after its last link, for the buttons; Enter presses them.
    for (int i = 0; i < 1000 && !contents->hasFocus() && !back->hasFocus(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(contents->hasFocus() || back->hasFocus());
    while (!back->hasFocus())
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(back, Qt::Key_Return);
    ZANVEL_WAIT_COMPARE("the contents again", browser->source().fragment(),
                        zanvel::ui::THelpViewer::kContentsAnchor);
    // Sent to the current focus, not to `back`, because going back may have moved the focus.
    // Stepping backwards must lead to the contents button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(contents->hasFocus());
    QTest::keyClick(contents, Qt::Key_Return);  // must not throw the viewer off the page
    QCOMPARE(browser->source().fragment(), zanvel::ui::THelpViewer::kContentsAnchor);
    // Escape closes the viewer, from the text as from its buttons.
    for (QWidget* from : {static_cast<QWidget*>(contents), static_cast<QWidget*>(browser)}) {
      // The first round closes the viewer with Escape, so the second opens it again before trying
      // from the text.
      if (!viewer.isVisible()) {
        FMain->MHelp->trigger();
        ZANVEL_WAIT_ACTIVE("the help viewer to be active again", &viewer);
      }
      from->setFocus();
      ZANVEL_WAIT("the focus on the control that Escape is pressed on", from->hasFocus());
      QTest::keyClick(from, Qt::Key_Escape);
      ZANVEL_WAIT("the help viewer to close", !viewer.isVisible());
    }
  }

  void focusIsAlwaysVisible() {
    Calculate(QStringLiteral("1 2 3"));
    ZANVEL_WAIT_COMPARE("three rows in the list", FMain->LBStack->model()->rowCount(), 3);
    // Wherever the focus went, by the keyboard or by the mouse, it shows.
    const std::initializer_list<QWidget*> chain = {FMain->MCalcText, FMain->BCalc, FMain->BClear,
                                                   FMain->BExit};
    for (QWidget* control : chain) {
      // The calculate button cannot be its own place to move away to, so the exit button stands in
      // for it there.
      QWidget* elsewhere = control == FMain->BCalc ? FMain->BExit : FMain->BCalc;
      QVERIFY2(FocusIsVisible(control, elsewhere), qPrintable(control->objectName()));
    }
    FMain->MCalcText->setFocus();
    for (QWidget* control : chain) {
      // From the second round on, this proves that the Tab of the round before arrived here: input
      // box, calculate, clear, exit. The check after the loop closes the circle back to the input
      // box.
      QVERIFY2(QApplication::focusWidget() == control, qPrintable(control->objectName()));
      const QImage focused = control->grab().toImage();
      QTest::keyClick(control, Qt::Key_Tab);
      QVERIFY2(control->grab().toImage() != focused, qPrintable(control->objectName()));
    }
    QVERIFY(FMain->MCalcText->hasFocus());
    // The About box's one button.
    bool shown = false;
    WhenModal([&] {
      const QImage focused = FAbout->BOK->grab().toImage();
      // The box opens with the focus on its button, so here the picture with focus is taken first
      // and the one without it second.
      FAbout->BOK->clearFocus();
      shown = FAbout->BOK->grab().toImage() != focused;
      QTest::mouseClick(FAbout->BOK, Qt::LeftButton);
    });
    FMain->MAbout->trigger();
    QVERIFY(shown);
    // The help viewer's buttons.
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    FMain->MHelp->trigger();
    zanvel::ui::THelpViewer& viewer = zanvel::ui::Application()->HelpViewer();
    ZANVEL_WAIT_ACTIVE("the help viewer to be active", &viewer);
    for (QPushButton* button : viewer.findChildren<QPushButton*>()) {
      // A disabled button cannot take the focus, and waiting for it would only time out.
      if (button->isEnabled()) {
        QVERIFY2(FocusIsVisible(button, viewer.Browser()), qPrintable(button->text()));
      }
    }
    viewer.close();
  }

  void followsTheDesktopPalette() {
    // A dark high-contrast palette as a desktop theme sets it.
    const QPalette dark = zanvel::test::DarkHighContrastPalette();
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(dark);
    Calculate(QStringLiteral("1 2 3"));
    ZANVEL_WAIT_COMPARE("the answer 3", FMain->EAnswer->text(), QStringLiteral("3"));
    QApplication::processEvents();
    // No control fixes colours of its own.
    for (QWidget* widget : FMain->findChildren<QWidget*>()) {
      QVERIFY2(!widget->testAttribute(Qt::WA_SetPalette) && widget->styleSheet().isEmpty(),
               qPrintable(widget->objectName()));
    }
    QVERIFY(qApp->styleSheet().isEmpty());
    // And the window is drawn in the desktop's colours.
    const QImage window = FMain->grab().toImage();
    QApplication::setPalette(previous);
    QCOMPARE(QColor(window.pixel(FMain->Panel1->geometry().topLeft() + QPoint(2, 2))),
             dark.color(QPalette::Window));
    const QPoint answer = FMain->EAnswer->mapTo(FMain, FMain->EAnswer->rect().topRight()) +
                          QPoint(-8, FMain->EAnswer->height() / 2);
    QCOMPARE(QColor(window.pixel(answer)), dark.color(QPalette::Base));
  }

  // The whole window at the desktop's text size: on the screen, its design pixels are
  // ZANVEL_TEST_SCREEN_SCALE times larger (1 by default: the design itself), whether the
  // toolkit scales the window (QT_SCALE_FACTOR, the font resolution Xft.dpi or QT_FONT_DPI)
  // or the window follows the desktop's font size.
  void scalesWithTheDesktopText() {
    const double expected = qEnvironmentVariableIsSet("ZANVEL_TEST_SCREEN_SCALE")
                                ? qEnvironmentVariable("ZANVEL_TEST_SCREEN_SCALE").toDouble()
                                : 1.0;
    // Qt gives sizes in logical pixels, and the ratio turns them into pixels on the screen. At
    // scale 2, a button 75 wide passes either way: the toolkit scaling gives 75 times ratio 2, the
    // window following the font gives 150 times ratio 1, and both are the 150 that `design`
    // returns.
    const double onScreen = FMain->devicePixelRatioF();
    auto device = [onScreen](int logical) { return qRound(logical * onScreen); };
    auto design = [expected](int pixels) { return qRound(pixels * expected); };
    // The font, 12 pixels at the design.
    QVERIFY2(qAbs(device(QFontInfo(FMain->font()).pixelSize()) - design(12)) <= 1,
             qPrintable(QString::number(QFontInfo(FMain->font()).pixelSize())));
    // The layout: a button, the list's width, the bottom panel, the client area.
    const QRect calc = FMain->BCalc->geometry();
    // Each pair holds the measured logical size and the pixels at the design. The first goes
    // through `device`, the second through `design`, before they are compared.
    for (const auto& [at, want] : {std::pair{calc.left(), 296},
                                   {calc.width(), 75},
                                   {calc.height(), 25},
                                   {FMain->LBStack->width(), 129},
                                   {FMain->Panel1->height(), 35},
                                   {FMain->width(), zanvel::ui::TFMain::kClientWidth},
                                   {zanvel::ui::FAbout->width(), zanvel::ui::TFAbout::kClientWidth},
                                   {zanvel::ui::FAbout->LMessage->y(), 64}}) {
      // The tolerance grows with the scale, as rounding does. At 1.5, the button's 75 becomes
      // 112.5, rounded to 113, and anything from 111 to 115 passes.
      QVERIFY2(qAbs(device(at) - design(want)) <= qCeil(expected),
               qPrintable(QStringLiteral("%1 for %2").arg(device(at)).arg(design(want))));
    }
  }

  // These also run with QT_SCALE_FACTOR=2 and a larger font resolution, with Xft.dpi set, and
  // with a larger desktop font.
  void nothingCutAtTheSmallestSize() {
    FMain->resize(FMain->minimumSize());
    // The X server resizes in its own time, so the size is waited for. A minimum of 0 would never
    // be reached as such, hence the lower bound of 1 by 1.
    ZANVEL_WAIT_COMPARE("the window at its smallest size", FMain->size(),
                        FMain->minimumSize().expandedTo(QSize(1, 1)));
    QCOMPARE(CutTexts(FMain), QStringList());
  }

  void nothingCutInTheBoxes() {
    // Gathers the cut texts of all three windows and compares once at the end, so one failure
    // lists them together.
    QStringList cut;
    bool shown = false;
    WhenModal([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      shown = true;
      // Measured while the box is open, as its layout is settled then and the box closes with the
      // key below.
      cut << CutTexts(box);
      QTest::keyClick(box, Qt::Key_Return);
    });
    Calculate(QStringLiteral("5 を 0 で 割る"));
    ZANVEL_WAIT("the message box", shown);
    // Cleared so that the next wait speaks of the About box and is not met by the message box
    // before it.
    shown = false;
    WhenModal([&] {
      shown = true;
      cut << CutTexts(FAbout);
      QTest::keyClick(FAbout->BOK, Qt::Key_Return);
    });
    FMain->MAbout->trigger();
    ZANVEL_WAIT("the About box", shown);
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    FMain->MHelp->trigger();
    zanvel::ui::THelpViewer& viewer = zanvel::ui::Application()->HelpViewer();
    // The layout of the viewer is final only once it is on screen, so measuring waits for that.
    ZANVEL_WAIT_EXPOSED("the help viewer on screen", &viewer);
    cut << CutTexts(&viewer);
    viewer.close();
    QCOMPARE(cut, QStringList());
  }
};

ZANVEL_UI_TEST_MAIN(AccessibilityTest)

#include "accessibility_test.moc"
