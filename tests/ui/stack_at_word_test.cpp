// The input box's tooltip over a number or a word names the stack as the text up to there
// leaves it: a bounded run of that text, which shows no box and leaves the list, the answer,
// the engine's stack and ErrorFlag as the last calculation left them.
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <vector>

#include "engine/stack.h"
#include "tests/ui/uitest.h"
#include "ui/MAIN.h"
#include "ui/controls.h"
#include "ui/memo.h"
#include "ui/stackpreview.h"

using zanvel::test::ListRows;
using zanvel::test::RealBoxCloser;
using zanvel::test::Type;
using zanvel::ui::FMain;

namespace {

void SetText(const QString& text) {
  FMain->MCalcText->setFocus();
  FMain->MCalcText->selectAll();
  Type(FMain->MCalcText, text);
  QCOMPARE(FMain->MCalcText->toPlainText(), text);
}

// The tooltip the box shows for a pointer resting over the character at `position`, asked for
// as Qt asks for it (a tooltip event to the box's viewport).
QString ToolTipOver(qsizetype position) {
  QToolTip::hideText();
  QWidget* viewport = FMain->MCalcText->viewport();
  const QPoint at = FMain->MCalcText->characterRect(position).center();
  QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool MessageBoxShowing() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible()) return true;
  }
  return false;
}

void Calculate() {
  FMain->BCalc->click();
  QTRY_VERIFY(!FMain->Calculating());
}

}  // namespace

class StackAtWordTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { zanvel::test::CreateWindows(); }
  void cleanup() { zanvel::test::DestroyWindows(); }

  void tooltipNamesTheStackAfterIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("over");  // its first occurrence; the pointer rests on its end
    QTest::addColumn<QString>("line");  // the tooltip's line about the stack
    QTest::newRow("number") << "3 と 4 を たす"
                            << "4"
                            << "スタック [4 3]";
    QTest::newRow("first number") << "3 と 4 を たす"
                                  << "3"
                                  << "スタック [3]";
    QTest::newRow("word") << "3 と 4 を たす"
                          << "たす"
                          << "スタック [7]";
    QTest::newRow("words after") << "3 と 4 を たし、2 を かける"
                                 << "かけ"
                                 << "スタック [14]";
    QTest::newRow("empty after") << "1 破棄 2"
                                 << "破棄"
                                 << "スタック（空）";
    QTest::newRow("message") << "たす"
                             << "たす"
                             << "ここで止まります: スタックが空です";
    QTest::newRow("message before") << "たす 3"
                                    << "3"
                                    << "ここで止まります: スタックが空です";
    QTest::newRow("division by zero") << "1 を 0 で わる"
                                      << "わる"
                                      << "ここで止まります: 0 では割れません。";
    QTest::newRow("fault") << "1 破棄 平均 5"
                           << "5"
                           << "ここで止まります: 浮動小数点演算が無効です。";
    QTest::newRow("many") << "1 と 2 と 3 と 4 と 5 と 6 と 7"
                          << "7"
                          << "スタック [7 6 5 4 3] ほか 2 個";
    // The lines are joined with nothing between them, as a calculation joins them.
    QTest::newRow("lines joined") << "1\n2 と 3"
                                  << "3"
                                  << "スタック [3 12]";
    QTest::newRow("the rest unread") << "3 と 4 を たす たす"
                                     << "4"
                                     << "スタック [4 3]";
  }
  void tooltipNamesTheStackAfterIt() {
    QFETCH(QString, text);
    QFETCH(QString, over);
    QFETCH(QString, line);
    const RealBoxCloser closer;
    // What the window shows: a calculation's list and answer, and its stack in the engine.
    SetText(QStringLiteral("5 と 6"));
    Calculate();
    const QStringList rows = ListRows();
    QCOMPARE(rows, (QStringList{"6", "5"}));

    SetText(text);
    const QString tip = ToolTipOver(text.indexOf(over) + over.size() - 1);
    QVERIFY2(tip.split(u'\n').contains(line), qPrintable(tip));
    // After what the box reads there, before any hint.
    QCOMPARE(tip.split(u'\n').indexOf(line), 1);
    QVERIFY(!MessageBoxShowing());
    QVERIFY(closer.shown.empty());
    QCOMPARE(ListRows(), rows);
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("6"));
    QCOMPARE(zanvel::StackValues(), (std::vector<zanvel::Extended>{6, 5}));
    QVERIFY(!zanvel::ErrorFlagSet());
  }

  // The same place in a changed text names the changed text's stack.
  void aChangedTextIsRunAgain() {
    SetText(QStringLiteral("3 と 4 を たす"));
    QCOMPARE(ToolTipOver(8).split(u'\n').value(1), QStringLiteral("スタック [7]"));
    QCOMPARE(ToolTipOver(9).split(u'\n').value(1), QStringLiteral("スタック [7]"));
    SetText(QStringLiteral("3 と 5 を たす"));
    QCOMPARE(ToolTipOver(8).split(u'\n').value(1), QStringLiteral("スタック [8]"));
  }

  // Quiet text and what is not read name no stack.
  void noStackOverQuietOrUnreadText() {
    SetText(QStringLiteral("3 と 4 + 5"));
    QCOMPARE(ToolTipOver(2), QString());
    QVERIFY(!ToolTipOver(6).contains(QStringLiteral("スタック")));
  }

  // ErrorFlag that a failed calculation left stands after the look, and the next calculation
  // starts afresh as ever.
  void errorFlagOfTheLastRunStands() {
    RealBoxCloser closer;
    SetText(QStringLiteral("3 たす"));
    Calculate();
    QTRY_COMPARE(closer.shown.size(), std::size_t{1});
    QVERIFY(zanvel::ErrorFlagSet());
    const QStringList rows = ListRows();
    SetText(QStringLiteral("3 と 4 を たす"));
    QCOMPARE(ToolTipOver(0).split(u'\n').value(1), QStringLiteral("スタック [3]"));
    QVERIFY(zanvel::ErrorFlagSet());
    QCOMPARE(ListRows(), rows);
    QCOMPARE(closer.shown.size(), std::size_t{1});
    Calculate();
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("7"));
    QCOMPARE(ListRows(), QStringList{"7"});
  }

  // A prefix that would calculate for a long time is stopped by the bound: the tooltip says
  // so, the window goes on, and a calculation right after gives its usual result.
  void longPrefixIsCutByTheBound() {
    const RealBoxCloser closer;
    SetText(QStringLiteral("5 と 6"));
    Calculate();
    const QString text = QStringLiteral("2147483647 複写 組合せ と 1 を たす");
    SetText(text);
    const QString tip = ToolTipOver(text.indexOf(QStringLiteral("たす")));
    QCOMPARE(tip.split(u'\n').value(1), QStringLiteral("スタック (計算に時間がかかるため省略)"));
    QVERIFY(!MessageBoxShowing());
    QCOMPARE(ListRows(), (QStringList{"6", "5"}));
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("6"));
    QCOMPARE(zanvel::StackValues(), (std::vector<zanvel::Extended>{6, 5}));
    // The window serves its events.
    bool served = false;
    QTimer::singleShot(0, FMain, [&served] { served = true; });
    QTRY_VERIFY(served);
    SetText(QStringLiteral("3 と 4 を たす"));
    Calculate();
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("7"));
    QCOMPARE(ListRows(), QStringList{"7"});
    QVERIFY(closer.shown.empty());
  }

  // A stack too deep to be saved and put back within the bound is not copied: the tooltip
  // says the look was left out, and the stack stands as it was.
  void deepStackIsLeftAlone() {
    SetText(QStringLiteral("3 と 4 を たす"));
    const std::vector<zanvel::Extended> deep(zanvel::ui::kStackPreviewDeepest + 1, 2);
    for (const zanvel::Extended v : deep)
      zanvel::PushValue(v);
    const std::size_t depth = zanvel::StackDepth();
    QCOMPARE(ToolTipOver(8).split(u'\n').value(1),
             QStringLiteral("スタック (計算に時間がかかるため省略)"));
    QCOMPARE(zanvel::StackDepth(), depth);
    zanvel::ClearStack();
    SetText(QStringLiteral("3 と 5 を たす"));
    QCOMPARE(ToolTipOver(8).split(u'\n').value(1), QStringLiteral("スタック [8]"));
  }

  // While a calculation runs the engine's state is its own: the tooltip names no stack then.
  void noStackWhileACalculationRuns() {
    const RealBoxCloser closer;
    SetText(QStringLiteral("2147483647 複写 組合せ"));
    // The run serves the window's events until it ends: the pointer rests there meanwhile.
    QString tip;
    bool during = false;
    QTimer::singleShot(200, FMain, [&] {
      during = FMain->Calculating();
      tip = ToolTipOver(0);
      FMain->StopCalculation();
    });
    FMain->BCalc->click();
    QTRY_VERIFY(!FMain->Calculating());
    QVERIFY(during);
    QVERIFY2(tip.startsWith(QStringLiteral("数 ")) && !tip.contains(QStringLiteral("スタック")),
             qPrintable(tip));
  }
};

ZANVEL_UI_TEST_MAIN(StackAtWordTest)
#include "stack_at_word_test.moc"
