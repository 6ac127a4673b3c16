// The input box's reading aid on its own: any part of a text read where it is asked agrees with
// the engine's reading of the whole text, the tooltips say what the reader found, and the
// mark of a stopped run lands on the word where the run stopped.
#include <QPalette>
#include <QRandomGenerator>
#include <QTest>
#include <string>
#include <vector>

#include "engine/keywords.h"
#include "engine/reading.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"
#include "platform/message.h"
#include "stru2/stru2.h"
#include "tests/first_tries.h"
#include "ui/textreading.h"

using zanvel::ui::TTextReading;

namespace {

// What the reading of the whole text says of each of its characters: kind, hint, and the
// value or code of the span it belongs to, with the span's bounds.
struct Reading {
  zanvel::SpanKind kind;
  QString hint;
  qsizetype begin, end;
  zanvel::OperationCode code;
};

// The engine's reading of the box's whole text, character by character.
std::vector<Reading> WholeReading(const QString& text) {
  std::vector<Reading> perUnit(static_cast<std::size_t>(text.size()));
  QString joined;
  std::vector<qsizetype> origin;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') continue;
    joined += text[i];
    origin.push_back(i);
  }
  const std::string cp932 = zanvel::Utf8ToCp932(joined.toStdString());
  // Where each character starts, and where the one that ends at a byte ends.
  std::vector<qsizetype> startOf(cp932.size() + 1, text.size());
  std::vector<qsizetype> endOf(cp932.size() + 1, 0);
  for (std::size_t byte = 0, unit = 0; byte < cp932.size();) {
    const std::size_t width = zanvel::CharLength(std::string_view(cp932).substr(byte));
    const std::size_t units = joined[static_cast<qsizetype>(unit)].isHighSurrogate() ? 2 : 1;
    startOf[byte] = origin[unit];
    if (width == 2) startOf[byte + 1] = origin[unit];
    byte += width;
    endOf[byte] = origin[unit] + static_cast<qsizetype>(units);
    unit += units;
  }
  for (const zanvel::Span& s : zanvel::ReadSentence(cp932)) {
    for (qsizetype p = startOf[s.begin]; p < endOf[s.end]; ++p) {
      perUnit[static_cast<std::size_t>(p)] = {s.kind, QString::fromStdString(s.hint),
                                              startOf[s.begin], endOf[s.end], s.code};
    }
  }
  return perUnit;
}

QString Describe(const Reading& r) {
  return QString::fromLatin1(zanvel::SpanKindName(r.kind).data()) + QStringLiteral(" [") +
         QString::number(r.begin) + QStringLiteral(",") + QString::number(r.end) +
         QStringLiteral(") #") + QString::number(r.code) + QStringLiteral(" ") + r.hint;
}

// Pieces that random texts are made of: numbers and their marks, braces of both widths, words,
// endings, particles, the first tries of a new user, line breaks, characters CP932 lacks.
QStringList Tokens() {
  QStringList tokens;
  for (const char* t : {"3",      "42",   "-",  "－", ".",      "、",   "E+",
                        "1E",     " ",    " ",  "　", "\n",     "\n",   "{",
                        "}",      "｛",   "｝", "と", "を",     "たす", "た",
                        "す",     "かけ", "て", "引", "いて",   "乗",   "じる",
                        "平方",   "根",   "+",  "×",  "プラス", "tasu", "三",
                        "じょう", "「",   "」", "!",  "😀",      "ｱ",    "自然対数の底",
                        "｡",      "・",   "（", "\t", "*",      "、"}) {
    tokens << QString::fromUtf8(t);
  }
  return tokens;
}

// Every character of [from, to) as the aid reads it, against the reading of the whole text.
void ExpectAgreement(TTextReading& aid, const QString& text, const std::vector<Reading>& whole,
                     qsizetype from, qsizetype to) {
  const std::vector<TTextReading::TextSpan> spans = aid.SpansOf(from, to);
  for (qsizetype p = from; p < to; ++p) {
    if (text[p] == u'\n') continue;
    const auto it = std::find_if(spans.begin(), spans.end(),
                                 [p](const auto& s) { return s.begin <= p && p < s.end; });
    QVERIFY2(it != spans.end(), qPrintable(QStringLiteral("%1 at %2").arg(text).arg(p)));
    const Reading& want = whole[static_cast<std::size_t>(p)];
    // Quiet text may be cut where the reading started; everything else is the same span.
    const bool quiet = want.kind == zanvel::SpanKind::Quiet;
    const Reading got{it->kind, it->hint, quiet ? want.begin : it->begin,
                      quiet ? want.end : it->end, it->code};
    QVERIFY2(Describe(got) == Describe(want), qPrintable(QStringLiteral("%1 at %2: %3, want %4")
                                                             .arg(text)
                                                             .arg(p)
                                                             .arg(Describe(got), Describe(want))));
  }
}

}  // namespace

class ReadingAidTest : public QObject {
  Q_OBJECT

 private slots:
  // Pieces of random texts over several lines, asked for in any order, as a view asks for
  // what it shows.
  void anyPartAgreesWithTheWholeReading() {
    const QStringList tokens = Tokens();
    QRandomGenerator random(19);
    for (int n = 0; n < 500; ++n) {
      QString text;
      for (int i = random.bounded(60); i > 0; --i)
        text += tokens[random.bounded(tokens.size())];
      const std::vector<Reading> whole = WholeReading(text);
      TTextReading aid([&text] { return text; });
      // From every position, each asked afresh (and once more with what was read before).
      for (qsizetype from = 0; from < text.size(); ++from) {
        const qsizetype to = from + 1 + random.bounded(text.size() - from);
        if (random.bounded(2) == 0) aid.TextChanged();
        ExpectAgreement(aid, text, whole, from, to);
        if (QTest::currentTestFailed()) return;
      }
    }
  }

  // Edits told with where they were: what was found of the braces before them is kept.
  void partsAgreeAfterEdits() {
    const QStringList tokens = Tokens();
    QRandomGenerator random(21);
    for (int n = 0; n < 300; ++n) {
      QString text;
      for (int i = random.bounded(40); i > 0; --i)
        text += tokens[random.bounded(tokens.size())];
      TTextReading aid([&text] { return text; });
      for (int edit = 0; edit < 10; ++edit) {
        // Look at some of the text first, so that the aid has braces and readings to forget.
        if (!text.isEmpty()) aid.SpansOf(random.bounded(text.size()), text.size());
        const qsizetype from = random.bounded(text.size() + 1);
        qsizetype removed = random.bounded(text.size() - from + 1);
        if (removed > 0 && text[from + removed - 1].isHighSurrogate()) --removed;
        if (from > 0 && text[from - 1].isHighSurrogate()) continue;
        const QString inserted = tokens[random.bounded(tokens.size())];
        const std::vector<Reading> before = WholeReading(text);
        text.replace(from, removed, inserted);
        const auto [changedFrom, changedTo] = aid.TextChanged(from, removed, inserted.size());
        const std::vector<Reading> whole = WholeReading(text);
        // Outside the range it names, everything reads as before the change.
        for (qsizetype p = 0; p < text.size(); ++p) {
          if ((p >= changedFrom && p < changedTo) || (p >= from && p < from + inserted.size()) ||
              text[p] == u'\n') {
            continue;
          }
          const qsizetype old = p < from ? p : p - inserted.size() + removed;
          const Reading& a = before[static_cast<std::size_t>(old)];
          const Reading& b = whole[static_cast<std::size_t>(p)];
          QVERIFY2(a.kind == b.kind && a.hint == b.hint && a.code == b.code,
                   qPrintable(QStringLiteral("%1 at %2 after [%3,%4) changed: %5, was %6")
                                  .arg(text)
                                  .arg(p)
                                  .arg(changedFrom)
                                  .arg(changedTo)
                                  .arg(Describe(b), Describe(a))));
        }
        for (int k = 0; k < 4 && !text.isEmpty(); ++k) {
          const qsizetype at = random.bounded(text.size());
          ExpectAgreement(aid, text, whole, at, at + 1 + random.bounded(text.size() - at));
          if (QTest::currentTestFailed()) return;
        }
      }
    }
  }

  // The first tries of a new user: the tooltip over each says what to write instead.
  void tooltipsGiveHints_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("tip");
    const QString unread = QStringLiteral("読めない文字（読み飛ばします）\n");
    QTest::newRow("+") << "3 + 4"
                       << "+" << unread + QStringLiteral("足し算は「たす」");
    QTest::newRow("×") << "3×4"
                       << "×" << unread + QStringLiteral("掛け算は「かける」");
    QTest::newRow("*") << "3*4"
                       << "*" << unread + QStringLiteral("掛け算は「かける」");
    QTest::newRow("/") << "1/2"
                       << "/" << unread + QStringLiteral("割り算は「わる」");
    QTest::newRow("プラス") << "3 と 4 を プラス"
                            << "プラス" << unread + QStringLiteral("足し算は「たす」");
    QTest::newRow("ルート") << "100 の ルート"
                            << "ルート" << unread + QStringLiteral("平方根は「平方根」");
    QTest::newRow("じょう") << "5 の 2 じょう"
                            << "じょう" << unread + QStringLiteral("「乗」と書きます");
    QTest::newRow("乗じる") << "3 と 4 を 乗じる"
                            << "じる"
                            << unread + QStringLiteral("「乗」は累乗です。掛け算は「かける」");
    QTest::newRow("三") << "三 と 四 を たす"
                        << "三" << unread + QStringLiteral("漢数字は読めません: 3 のように数字で");
    QTest::newRow("tasu") << "3 to 4 wo tasu"
                          << "tasu" << unread + QStringLiteral("「たす」と書きます");
    QTest::newRow("word") << "3 と 4 を たす"
                          << "たす" << QStringLiteral("たす: 2 つの値を取り出し、その和を積む");
    QTest::newRow("kanji verb") << "10 から 3 を 引いて"
                                << "引"
                                << QStringLiteral("引: 2 つの値を取り出し、その差 y − x を積む");
    QTest::newRow("number") << "１，２３４．５ と"
                            << "２" << QStringLiteral("数 1234.5");
    QTest::newRow("number over lines")
        << "1\n2 と"
        << "2"
        << QStringLiteral(
               "数 12\n行がつながって一つの数 12 になります\n行の終わりに空白を入れます");
    QTest::newRow("minus after a number")
        << "10-3"
        << "-"
        << QStringLiteral(
               "数 -3\n「-」は負の数の符号: 引き算は「ひく」\n「10 から 3 を ひく」と書きます");
    QTest::newRow("infix") << "5 たす 2"
                           << "たす"
                           << QStringLiteral(
                                  "たす: 2 つの値を取り出し、その和を積む\n"
                                  "「たす」は二つの数の後に置きます\n「5 と 2 を たす」と書きます");
    QTest::newRow("factorial mark")
        << "5!"
        << "!" << QStringLiteral("「!」は読みません: 階乗は「階乗」\n「5 の 階乗」と書きます");
    QTest::newRow("malformed") << "- 5"
                               << "-"
                               << QStringLiteral(
                                      "数値表現が正しくありません\n引き算は「ひく」。"
                                      "負の数は -3 のように数字を続けて");
    QTest::newRow("comment") << "{ 注 } 5"
                             << "注" << QStringLiteral("コメント（計算には使いません）");
    QTest::newRow("quiet") << "3 と 4"
                           << "と" << QString();
    QTest::newRow("ending") << "かけて"
                            << "て" << QString();
  }
  void tooltipsGiveHints() {
    QFETCH(QString, text);
    QFETCH(QString, over);
    QFETCH(QString, tip);
    TTextReading aid([&text] { return text; });
    QCOMPARE(aid.ToolTipAt(text.indexOf(over)), tip);
    QCOMPARE(aid.ToolTipAt(text.indexOf(over) + over.size() - 1), tip);
  }

  void colourRangesFollowTheKinds() {
    const QString text = QStringLiteral("{注}3 + たす");
    TTextReading aid([&text] { return text; });
    QPalette palette;
    palette.setColor(QPalette::Link, Qt::blue);
    palette.setColor(QPalette::LinkVisited, Qt::darkGreen);
    palette.setColor(QPalette::PlaceholderText, Qt::gray);
    palette.setColor(QPalette::Text, Qt::black);
    const QList<QTextLayout::FormatRange> ranges = aid.Colours(0, text.size(), palette);
    QCOMPARE(ranges.size(), 4);
    QCOMPARE(ranges[0].start, 0);  // {注}
    QCOMPARE(ranges[0].length, 3);
    QCOMPARE(ranges[0].format.foreground().color(), QColor(Qt::gray));
    QCOMPARE(ranges[1].start, 3);  // 3
    QCOMPARE(ranges[1].format.foreground().color(), QColor(Qt::blue));
    QCOMPARE(ranges[2].start, 5);  // +
    QCOMPARE(ranges[2].format.underlineStyle(), QTextCharFormat::WaveUnderline);
    QCOMPARE(ranges[3].start, 7);  // たす
    QCOMPARE(ranges[3].length, 2);
    QCOMPARE(ranges[3].format.foreground().color(), QColor(Qt::darkGreen));
    // Only what is asked for: the ranges are cut to it.
    const QList<QTextLayout::FormatRange> part = aid.Colours(4, 8, palette);
    QCOMPARE(part.size(), 2);
    QCOMPARE(part[0].start, 5);
    QCOMPARE(part[1].start, 7);
    QCOMPARE(part[1].length, 1);
  }

  // Where a run stopped, from the engine's count of what it took, over lines as the window
  // gives them.
  void markLandsOnTheWordWhereTheRunStopped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked");
    QTest::newRow("empty stack") << "3 と\nたす 4 5"
                                 << "たす";
    QTest::newRow("malformed") << "1 2 - 3"
                               << "-";
    QTest::newRow("over lines") << "5 0 割\nって"
                                << "割";
    QTest::newRow("fault") << "1 破棄\n\n平均 3"
                           << "平均";
    QTest::newRow("wide") << "😀１ ０ で 割る"
                          << "割";
    QTest::newRow("last of a long text")
        << QString(70000, u'あ') + QStringLiteral("\n5 たす") << QStringLiteral("たす");
  }
  void markLandsOnTheWordWhereTheRunStopped() {
    QFETCH(QString, text);
    QFETCH(QString, marked);
    std::vector<std::string> lines;
    for (const QString& line : text.split(u'\n'))
      lines.push_back(zanvel::Utf8ToCp932(line.toStdString()));
    zanvel::RunOptions options;
    options.sink = [](std::string_view) {};
    const zanvel::RunOutcome run = zanvel::RunCalculation(lines, options);
    zanvel::ClearStack();
    TTextReading aid([&text] { return text; });
    aid.MarkStop(TTextReading::PositionOfJoined(text, run.consumed));
    QVERIFY(aid.Mark().has_value());
    QCOMPARE(text.mid(aid.Mark()->first, aid.Mark()->second - aid.Mark()->first), marked);
    QVERIFY(aid.ToolTipAt(aid.Mark()->first).endsWith(QStringLiteral("計算はここで止まりました")));
    aid.TextChanged();
    QVERIFY(!aid.Mark().has_value());
  }

  // A sentence read otherwise than meant is underlined as unread text is; one read as written
  // is not, however a part of it is asked for.
  void warningsAreUnderlinedLikeUnreadText() {
    QPalette palette;
    QString text = QStringLiteral("10-3");
    TTextReading aid([&text] { return text; });
    QList<QTextLayout::FormatRange> ranges = aid.Colours(0, text.size(), palette);
    const auto waved = [](const QList<QTextLayout::FormatRange>& r) {
      QList<int> starts;
      for (const QTextLayout::FormatRange& f : r) {
        if (f.format.underlineStyle() == QTextCharFormat::WaveUnderline) starts << f.start;
      }
      return starts;
    };
    QCOMPARE(waved(ranges), QList<int>{2});
    QCOMPARE(aid.UnreadNote(0, text.size()),
             QStringLiteral(
                 "「-」は負の数の符号: 引き算は「ひく」 「-」 (「10 から 3 を ひく」と書きます)"));
    text = QStringLiteral("3 4 たす 2 かける");
    aid.TextChanged();
    for (qsizetype from = 0; from < text.size(); ++from) {
      QCOMPARE(waved(aid.Colours(from, text.size(), palette)), QList<int>{});
      QVERIFY(!aid.ToolTipAt(from).contains(QStringLiteral("置きます")));
    }
    // A warning that an edit brings far from it: every colour is looked at again.
    text = QStringLiteral("5 たす");
    aid.TextChanged();
    aid.Colours(0, text.size(), palette);
    text = QStringLiteral("5 たす 2");
    QCOMPARE(aid.TextChanged(4, 0, 2), (std::pair<qsizetype, qsizetype>(0, text.size())));
    QCOMPARE(waved(aid.Colours(0, text.size(), palette)), QList<int>{2});
  }

  // The table of first tries in the input box: a try read otherwise than meant is underlined
  // somewhere, a try read as meant nowhere.
  void firstTriesReadOtherwiseAreMarked() {
    QPalette palette;
    for (const zanvel::test::FirstTryRow& t :
         zanvel::test::LoadFirstTries(ZANVEL_SOURCE_DIR "/tests/first_tries.txt")) {
      // A session's second line, and bytes in the wrong set, never reach the box.
      if (!t.before.empty() || t.wrongSet) continue;
      const QString text = QString::fromStdString(t.sentence);
      TTextReading aid([&text] { return text; });
      bool waved = false;
      for (const QTextLayout::FormatRange& f : aid.Colours(0, text.size(), palette))
        waved = waved || f.format.underlineStyle() == QTextCharFormat::WaveUnderline;
      QVERIFY2(waved == !t.warning.empty(), t.sentence.c_str());
    }
  }

  void noteNamesTheUnreadTextOfARange() {
    const QString text = QStringLiteral("1 2 たす\n3 + 4 × 5\n答えは");
    TTextReading aid([&text] { return text; });
    QCOMPARE(aid.UnreadNote(0, 7), QString());
    QCOMPARE(aid.UnreadNote(7, 17),
             QStringLiteral("読めない文字 「+」 (足し算は「たす」), 「×」 (掛け算は「かける」)"));
    QCOMPARE(aid.UnreadNote(17, text.size()), QStringLiteral("読めない文字 「答えは」"));
  }

  // The note is zanvel-calc's (engine/note.h): the first four, then how many more, the
  // unread text and the warnings in the order of the text.
  void noteCountsWhatItLeavesOut() {
    const QString text = QStringLiteral("x 1 2 たす y 10-3 z w v");
    TTextReading aid([&text] { return text; });
    const QString note = aid.UnreadNote(0, text.size());
    QVERIFY2(note.startsWith(QStringLiteral("読めない文字 「x」")), qPrintable(note));
    QVERIFY2(note.endsWith(QStringLiteral(" ほか 2 か所")), qPrintable(note));
    const qsizetype minus = note.indexOf(QStringLiteral("「-」は負の数の符号"));
    QVERIFY2(minus > note.indexOf(QStringLiteral("「y」")), qPrintable(note));
    QVERIFY2(note.indexOf(QStringLiteral("「z」")) > minus, qPrintable(note));
    QVERIFY2(!note.contains(QStringLiteral("「w」")), qPrintable(note));
  }
};

QTEST_MAIN(ReadingAidTest)
#include "reading_aid_test.moc"
