// The window on a real X server under a real window manager: the real message and error boxes
// as they open and close, and what the window manager's frames let the user do.
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/fpfault.h"
#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/controls.h"

using zanvel::test::ListRows;
using zanvel::test::RealBoxCloser;
using zanvel::test::Type;
using zanvel::ui::FMain;

namespace {

QString FaultBoxText(zanvel::FpFault fault) {
  return QString::fromUtf8(zanvel::FaultText(fault).data());
}

}  // namespace

class RealWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { zanvel::test::CreateWindows(); }
  void cleanup() { zanvel::test::DestroyWindows(); }

  // Each box that opens, and the window afterwards. The integer functions show their message
  // and then push 0: the real box must leave nothing behind that the engine would take for a
  // fault of its own.
  void realBoxes_data() {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("list");
    const QString range = QStringLiteral("数値が範囲外です");
    const int message = QMessageBox::NoIcon;
    QTest::newRow("factorial of 0") << "0 の 階乗" << range << message << QStringList{"0"};
    QTest::newRow("factorial of a negative")
        << "-3 の 階乗" << range << message << QStringList{"0"};
    QTest::newRow("factorial, no addition after")
        << "9 と 0 の 階乗 1 たす" << range << message << QStringList{"0", "9"};
    QTest::newRow("permutation r > n") << "3 と 5 の 順列" << range << message << QStringList{"0"};
    QTest::newRow("repeated permutation of 0")
        << "0 と 2 の 重複順列" << range << message << QStringList{"0"};
    QTest::newRow("combination r > n")
        << "3 と 4 の 組み合わせ" << range << message << QStringList{"0"};
    QTest::newRow("combination, other word")
        << "7 3 と 0 の 組合せ" << range << message << QStringList{"0", "7"};
    QTest::newRow("repeated combination")
        << "0 と 3 の 重複組合せ" << range << message << QStringList{"0"};
    QTest::newRow("remainder by 0") << "5 と 0 の 余り" << range << message << QStringList{"0"};
    QTest::newRow("remainder of a negative")
        << "-7 と 3 の あまり" << range << message << QStringList{"0"};
    QTest::newRow("reciprocal of 0, nothing pushed")
        << "1 0 逆数" << range << message << QStringList{"1"};
    QTest::newRow("division by zero")
        << "5 を 0 で 割る" << QStringLiteral("0 では割れません。") << message << QStringList{};
    const int error = QMessageBox::Critical;
    QTest::newRow("mean of nothing")
        << "平均" << FaultBoxText(zanvel::FpFault::InvalidOperation) << error << QStringList{};
    QTest::newRow("factorial overflows")
        << "2 1E+4 の 階乗" << FaultBoxText(zanvel::FpFault::Overflow) << error << QStringList{};
  }
  void realBoxes() {
    QFETCH(QString, sentence);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QStringList, list);
    RealBoxCloser closer;
    Type(FMain->MCalcText, sentence);
    QTest::mouseClick(FMain->BCalc, Qt::LeftButton);
    QCOMPARE(closer.shown.size(), std::size_t{1});
    QCOMPARE(closer.shown[0].caption, QStringLiteral("Zanvel"));
    QCOMPARE(closer.shown[0].text, text);
    QCOMPARE(closer.shown[0].icon, icon);
    QCOMPARE(closer.shown[0].buttons, 1);
    // The box's own font draws the whole text, ASCII digits and Japanese alike: no fallback.
    QCOMPARE(closer.shown[0].faces, QStringList{closer.shown[0].face});
    QCOMPARE(ListRows(), list);
    QVERIFY(FMain->EAnswer->text().isEmpty());
  }
};

ZANVEL_UI_TEST_MAIN(RealWindowTest)

#include "real_window_test.moc"
