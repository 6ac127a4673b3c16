// The About box: its remark cycle across openings, its frame and keys, and its fixed texts.
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <string>

#include "platform/cp932.h"
#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/controls.h"

using zanvel::test::WhenModal;
using zanvel::ui::FAbout;
using zanvel::ui::FMain;
using zanvel::ui::TFAbout;

namespace {

// Open the box from the main window's menu entry; `whileOpen` runs while it is up and must
// close it.
void OpenAbout(std::function<void()> whileOpen) {
  // The callback is armed first because the trigger on the next line returns only after the box
  // has closed; armed later, nothing could press OK.
  WhenModal(std::move(whileOpen));
  FMain->MAbout->trigger();
}

}  // namespace

// Qt Test runs the private slots one by one, each against fresh windows from init, so no test
// inherits another's place in the remark cycle. FMain and FAbout are globals that are valid only
// between init and cleanup.
class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { zanvel::test::CreateWindows(); }
  void cleanup() { zanvel::test::DestroyWindows(); }

  void remarksCycleAcrossOpenings() {
    QStringList shown;
    // 42 openings are one more than the 41 remarks, so the last one shows the wrap to the first.
    for (int opening = 0; opening < 42; ++opening) {
      // Calculations and the clear button between openings leave the cycle alone.
      if (opening % 10 == 5) {
        FMain->MCalcText->setPlainText(QStringLiteral("1 2 たす"));
        zanvel::test::Calculate();
        QTest::mouseClick(FMain->BClear, Qt::LeftButton);
      }
      // References are enough for the list, since the callback finishes before OpenAbout returns.
      OpenAbout([&, opening] {
        QVERIFY(FAbout->isVisible());
        QCOMPARE(QApplication::focusWidget(), FAbout->BOK);
        shown << FAbout->LMessage->text();
        // "OK" by mouse, Enter and Space in turn.
        switch (opening % 3) {
          case 0:
            QTest::mouseClick(FAbout->BOK, Qt::LeftButton);
            break;
          case 1:
            QTest::keyClick(FAbout->BOK, Qt::Key_Return);
            break;
          default:
            QTest::keyClick(FAbout->BOK, Qt::Key_Space);
            break;
        }
      });
      QVERIFY(!FAbout->isVisible());
    }
    // Checked before the list is indexed up to 41.
    QCOMPARE(shown.size(), 42);
    for (int i = 0; i < 41; ++i)
      QCOMPARE(shown[i], TFAbout::kRemarks[i]);
    QCOMPARE(shown[41], TFAbout::kRemarks[0]);
    // 42 openings less one full round of 41 leave 1, which the label's tag holds.
    QCOMPARE(zanvel::ui::Tag(FAbout->LMessage), 1);
  }

  void escapeDoesNothing() {
    bool stillOpen = false;
    // The result is kept in a flag because the callback must still close the box with OK before
    // OpenAbout can return.
    OpenAbout([&] {
      QTest::keyClick(FAbout->BOK, Qt::Key_Escape);
      QTest::keyClick(FAbout, Qt::Key_Escape);
      // Gives a close that was only queued time to take effect before visibility is read.
      QTest::qWait(50);
      stillOpen = FAbout->isVisible();
      QTest::mouseClick(FAbout->BOK, Qt::LeftButton);
    });
    QVERIFY(stillOpen);
    QVERIFY(!FAbout->isVisible());
  }

  void fixedCentredDialogWithoutBorderIcons() {
    // With the main window in the corner, a box centred over it instead of the screen would fail
    // the checks below.
    FMain->move(0, 0);
    QRect geometry;
    bool modal = false;
    OpenAbout([&] {
      // Geometry and modality are copied while the box is up; once it closes it is no longer the
      // active modal widget.
      geometry = FAbout->geometry();
      modal = QApplication::activeModalWidget() == FAbout;
      QTest::mouseClick(FAbout->BOK, Qt::LeftButton);
    });
    QVERIFY(modal);
    QCOMPARE(geometry.size(), QSize(281, 131));
    QCOMPARE(FAbout->minimumSize(), QSize(281, 131));
    QCOMPARE(FAbout->maximumSize(), QSize(281, 131));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack covers rounding: on a screen 1920 wide, 1920 - 281 = 1639 is odd, so the
    // box starts at 819 or 820 and its centre is 959 or 960 against the screen's 959.
    QVERIFY(qAbs(geometry.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(geometry.center().y() - screen.center().y()) <= 1);
    const Qt::WindowFlags flags = FAbout->windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    // This hint combines two bits, so the check passes only if both are absent.
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    QVERIFY(flags & Qt::WindowTitleHint);
    QCOMPARE(FAbout->windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  }

  void layoutAndTexts() {
    QCOMPARE(FAbout->Image1->geometry(), QRect(8, 8, 33, 33));
    // Compared as images because QPixmap has no equality operator.
    QCOMPARE(FAbout->Image1->pixmap().toImage(), zanvel::ui::ProgramIcon().toImage());
    QCOMPARE(FAbout->Label2->text(), QStringLiteral("Zanvel for Win32  ver. 1.00"));
    QCOMPARE(FAbout->Label2->pos(), QPoint(56, 8));
    QCOMPARE(FAbout->Label3->pos(), QPoint(56, 29));
    QCOMPARE(FAbout->LMessage->geometry(), QRect(0, 64, 281, 17));
    QVERIFY(FAbout->LMessage->alignment() & Qt::AlignHCenter);
    QCOMPARE(FAbout->Label1->pos(), QPoint(58, 80));
    QCOMPARE(FAbout->BOK->geometry(), QRect(103, 99, 75, 25));
    QCOMPARE(FAbout->BOK->text(), QStringLiteral("OK"));
    QVERIFY(!FAbout->BOK->isDefault());
    QVERIFY(!FAbout->BOK->autoDefault());
    QCOMPARE(FAbout->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(FAbout->font().pixelSize(), 12);
    // The box has not been opened in this test, and the remark is filled in only by an opening.
    QVERIFY(FAbout->LMessage->text().isEmpty());

    const QString credit = FAbout->Label3->text();
    QVERIFY(credit.contains(QStringLiteral("Zanvel プロジェクト")));
    QVERIFY(credit.contains(QStringLiteral("C++")));
    QVERIFY(credit.contains(QStringLiteral("Qt")));
    QVERIFY(FAbout->Label1->text().contains(QChar('@')));
    // Both lines fit the box beside the icon.
    for (const QLabel* line : {FAbout->Label2, FAbout->Label3, FAbout->Label1}) {
      // QRect::right() is left + width - 1, so 280 is the last column inside a box 281 wide.
      QVERIFY(line->geometry().right() < 281);
    }
  }

  void everyRemarkFitsItsLine_data() {
    QTest::addColumn<int>("number");
    for (int i = 0; i < TFAbout::kRemarkCount; ++i) {
      // One row per remark, so a failure names the remark by its index.
      QTest::addRow("remark %d", i) << i;
    }
  }
  void everyRemarkFitsItsLine() {
    QFETCH(int, number);
    const QString remark = TFAbout::kRemarks[static_cast<std::size_t>(number)];
    const std::string utf8 = remark.toStdString();
    const std::string cp932 = zanvel::Utf8ToCp932(utf8);
    QVERIFY(!remark.isEmpty());
    // Counted in CP932 bytes, two to a full-width character: 46 bytes are 23 of them, which at 12
    // pixels each take 276 of the label's 281.
    QVERIFY2(cp932.size() <= 46, qPrintable(QString::number(cp932.size())));
    QCOMPARE(zanvel::Cp932ToUtf8(cp932), utf8);  // every character exists in CP932
    QVERIFY(!remark.contains(QChar('\n')));
    // Comparing only with earlier remarks still covers each pair once over all the rows; row 0 has
    // nothing to compare.
    for (int other = 0; other < number; ++other) {
      QVERIFY(TFAbout::kRemarks[static_cast<std::size_t>(other)] != remark);
    }
  }
};

ZANVEL_UI_TEST_MAIN(AboutBoxTest)

#include "about_box_test.moc"
