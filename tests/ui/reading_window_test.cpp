// The reading aid in the real window, on a real X server under a real window manager: the
// colours the input box draws its text with (read from the formats its shown text was laid out
// with), the real tooltip over each first try of a new user, the mark where a run stopped, and
// the hints said to a screen reader after a pause in typing.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QToolTip>

#include "tests/ui/uitest.h"
#include "ui/MAIN.h"
#include "ui/announce.h"
#include "ui/boxreadingaid.h"
#include "ui/controls.h"
#include "ui/memo.h"
#include "ui/readable.h"

using zanvel::test::BoxRecorder;
using zanvel::test::Type;
using zanvel::ui::FMain;

namespace {

// What the box was drawn with over the characters [at, at + length) of its first line: the
// one format that covers all of them (merged, later ranges over earlier ones), or none.
std::optional<QTextCharFormat> DrawnFormat(qsizetype at, qsizetype length) {
  FMain->MCalcText->viewport()->repaint();
  std::optional<QTextCharFormat> format;
  for (qsizetype p = at; p < at + length; ++p) {
    QTextCharFormat here;
    bool covered = false;
    for (const QTextLayout::FormatRange& r : FMain->MCalcText->drawnFormats(0)) {
      if (r.start <= p && p < r.start + r.length) {
        here.merge(r.format);
        covered = true;
      }
    }
    if (!covered) return std::nullopt;
    if (format && *format != here) return std::nullopt;
    format = here;
  }
  return format;
}

void SetText(const QString& text) {
  FMain->MCalcText->setFocus();
  FMain->MCalcText->selectAll();
  Type(FMain->MCalcText, text);
  QCOMPARE(FMain->MCalcText->toPlainText(), text);
}

// The tooltip that Qt itself shows once the pointer rests over the character at a position;
// empty when none shows within two seconds (Qt shows one after 0.7 s).
QString RealToolTipOver(qsizetype position) {
  QToolTip::hideText();
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) return QStringLiteral("?");
  QWidget* viewport = FMain->MCalcText->viewport();
  const QPoint at = FMain->MCalcText->characterRect(position).center();
  QTest::mouseMove(viewport, at + QPoint(0, 1));
  QTest::mouseMove(viewport, at);
  if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) return QString();
  return QToolTip::text();
}

// A tooltip without its line about the stack, which follows the first line over a number or
// a word.
QString WithoutStack(const QString& tip) {
  QStringList lines = tip.split(u'\n');
  if (lines.size() > 1 && (lines[1].startsWith(QStringLiteral("スタック")) ||
                           lines[1].startsWith(QStringLiteral("ここで止まります: "))))
    lines.removeAt(1);
  return lines.join(u'\n');
}

}  // namespace

class ReadingWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    zanvel::test::CreateWindows();
    FMain->Reading()->SetEnabled(true);
  }
  void cleanup() {
    QApplication::setPalette(QPalette());
    zanvel::test::DestroyWindows();
  }

  void coloursComeFromThePalette() {
    const QString text = QStringLiteral("{注} 3 と 4 を たして + 5");
    SetText(text);
    const QPalette palette = FMain->MCalcText->palette();
    const auto at = [&](const char* what) { return text.indexOf(QString::fromUtf8(what)); };
    const std::optional<QTextCharFormat> comment = DrawnFormat(at("{注}"), 3);
    QVERIFY(comment);
    // The palette's colours, made lighter or darker where they would not read well enough.
    const QColor base = palette.color(QPalette::Base);
    QCOMPARE(comment->foreground().color(),
             zanvel::ui::Readable(palette.color(QPalette::PlaceholderText), base));
    const std::optional<QTextCharFormat> number = DrawnFormat(at("3"), 1);
    QVERIFY(number);
    QCOMPARE(number->foreground().color(),
             zanvel::ui::Readable(palette.color(QPalette::Link), base));
    const std::optional<QTextCharFormat> word = DrawnFormat(at("たし"), 2);
    QVERIFY(word);
    QCOMPARE(word->foreground().color(),
             zanvel::ui::Readable(palette.color(QPalette::LinkVisited), base));
    const std::optional<QTextCharFormat> unread = DrawnFormat(at("+"), 1);
    QVERIFY(unread);
    QCOMPARE(unread->underlineStyle(), QTextCharFormat::WaveUnderline);
    // Quiet text, the verb's ending included, is drawn as plain text.
    QVERIFY(!DrawnFormat(at("と"), 1));
    QVERIFY(!DrawnFormat(at("て"), 1));

    // A dark theme: the colours follow it.
    QPalette dark = palette;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0x80, 0xc0, 0xff));
    dark.setColor(QPalette::LinkVisited, QColor(0xd0, 0xa0, 0xff));
    QApplication::setPalette(dark);
    QTRY_COMPARE(DrawnFormat(at("3"), 1).value_or(QTextCharFormat()).foreground().color(),
                 QColor(0x80, 0xc0, 0xff));
    QCOMPARE(DrawnFormat(at("たし"), 2)->foreground().color(), QColor(0xd0, 0xa0, 0xff));

    // Typing changes what follows it: an opened brace makes the rest a comment.
    FMain->MCalcText->setCursorPosition(at("3"));
    Type(FMain->MCalcText, QStringLiteral("{"));
    QCOMPARE(DrawnFormat(at("3") + 1, 1)->foreground().color(),
             zanvel::ui::Readable(FMain->MCalcText->palette().color(QPalette::PlaceholderText),
                                  FMain->MCalcText->palette().color(QPalette::Base)));
  }

  // The first tries of a new user, each with its hint in the real tooltip.
  void tooltipGivesTheHint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("hint");
    QTest::newRow("3 + 4") << "3 + 4"
                           << "+"
                           << "足し算は「たす」";
    QTest::newRow("3×4") << "3×4"
                         << "×"
                         << "掛け算は「かける」";
    QTest::newRow("3*4") << "3*4"
                         << "*"
                         << "掛け算は「かける」";
    QTest::newRow("1/2") << "1/2"
                         << "/"
                         << "割り算は「わる」";
    QTest::newRow("プラス") << "3 と 4 を プラス"
                            << "ラ"
                            << "足し算は「たす」";
    QTest::newRow("ルート") << "100 の ルート"
                            << "ー"
                            << "平方根は「平方根」";
    QTest::newRow("じょう") << "5 の 2 じょう"
                            << "ょ"
                            << "「乗」と書きます";
    QTest::newRow("乗じる") << "3 と 4 を 乗じる"
                            << "じ"
                            << "「乗」は累乗です。掛け算は「かける」";
    QTest::newRow("三") << "三 と 四 を たす"
                        << "四"
                        << "漢数字は読めません: 3 のように数字で";
    QTest::newRow("word") << "3 と 4 を たす"
                          << "す"
                          << "たす: 2 つの値を取り出し、その和を積む";
    QTest::newRow("number") << "１，２３４．５ と 1"
                            << "３"
                            << "数 1234.5";
  }
  void tooltipGivesTheHint() {
    QFETCH(QString, text);
    QFETCH(QString, over);
    QFETCH(QString, hint);
    SetText(text);
    const QString tip = RealToolTipOver(text.indexOf(over));
    QVERIFY2(WithoutStack(tip).endsWith(hint), qPrintable(tip));
  }

  // Over a number or a word the real tooltip names the stack after it, and no box shows.
  void tooltipNamesTheStackAfterIt() {
    const QString text = QStringLiteral("3 と 4 を たす");
    SetText(text);
    QCOMPARE(RealToolTipOver(text.indexOf(u'4')).split(u'\n').value(1),
             QStringLiteral("スタック [4 3]"));
    QCOMPARE(RealToolTipOver(text.indexOf(QStringLiteral("たす"))).split(u'\n').value(1),
             QStringLiteral("スタック [7]"));
    SetText(QStringLiteral("たす"));
    QCOMPARE(RealToolTipOver(0).split(u'\n').value(1),
             QStringLiteral("ここで止まります: スタックが空です"));
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(qobject_cast<QMessageBox*>(w) == nullptr || !w->isVisible());
    QVERIFY(FMain->EAnswer->text().isEmpty());
  }
  void noTooltipOverQuietText() {
    SetText(QStringLiteral("3 と 4"));
    QCOMPARE(RealToolTipOver(2), QString());
  }

  void markShowsWhereTheRunStoppedUntilTheTextChanges() {
    BoxRecorder recorder;
    const QString text = QStringLiteral("3 と たす 4");
    SetText(text);
    FMain->BCalc->click();
    QTRY_VERIFY(!FMain->Calculating());
    QCOMPARE(recorder.Texts(zanvel::ui::BoxKind::Message), QStringList{"スタックが空です"});
    const qsizetype at = text.indexOf(QStringLiteral("たす"));
    const QPalette palette = FMain->MCalcText->palette();
    // Marked unlike a selection: a tint of its own behind the word, underlined.
    QTRY_VERIFY(DrawnFormat(at, 2).has_value() &&
                DrawnFormat(at, 2)->background().style() != Qt::NoBrush);
    QVERIFY(DrawnFormat(at, 2)->background().color() != palette.color(QPalette::Highlight));
    QVERIFY(DrawnFormat(at, 2)->background().color() != palette.color(QPalette::Base));
    QCOMPARE(DrawnFormat(at, 2)->underlineStyle(), QTextCharFormat::SingleUnderline);
    QVERIFY(RealToolTipOver(at).endsWith(QStringLiteral("計算はここで止まりました")));
    // A success marks nothing; any change of the text takes the mark away.
    Type(FMain->MCalcText, QStringLiteral(" "));
    QCOMPARE(DrawnFormat(at, 2)->background().style(), Qt::NoBrush);
  }

  void hintsAreSaidAfterAPauseInTyping() {
    SetText(QString());
    const QString before = zanvel::ui::LastAnnouncement(FMain);
    Type(FMain->MCalcText, QStringLiteral("3 + 4"));
    // Not while typing goes on.
    QTest::qWait(zanvel::ui::TBoxReadingAid::kPauseMs / 2);
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain), before);
    QTRY_COMPARE(zanvel::ui::LastAnnouncement(FMain),
                 QStringLiteral("読めない文字 「+」 (足し算は「たす」)"));
    // Typing on, the same unread text is not said again; new unread text is.
    Type(FMain->MCalcText, QStringLiteral(" 5"));
    QTest::qWait(zanvel::ui::TBoxReadingAid::kPauseMs * 2);
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain),
             QStringLiteral("読めない文字 「+」 (足し算は「たす」)"));
    Type(FMain->MCalcText, QStringLiteral(" * 2"));
    QTRY_COMPARE(
        zanvel::ui::LastAnnouncement(FMain),
        QStringLiteral("読めない文字 「+」 (足し算は「たす」), 「*」 (掛け算は「かける」)"));
  }

  void offShowsPlainTextAndSaysNothing() {
    FMain->Reading()->SetEnabled(false);
    const QString before = zanvel::ui::LastAnnouncement(FMain);
    SetText(QStringLiteral("3 + 4"));
    QVERIFY(!DrawnFormat(0, 1));
    QCOMPARE(RealToolTipOver(2), QString());
    QTest::qWait(zanvel::ui::TBoxReadingAid::kPauseMs * 2);
    QCOMPARE(zanvel::ui::LastAnnouncement(FMain), before);
  }
};

ZANVEL_UI_TEST_MAIN(ReadingWindowTest)
#include "reading_window_test.moc"
