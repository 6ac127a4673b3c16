// The help file and its viewer: every keyword documented, every example giving the answer it
// shows, the viewer opening at the table of contents, and a missing or unreadable file.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

#include "engine/keywords.h"
#include "engine/run.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"
#include "tests/ui/uitest.h"
#include "ui/MAIN.h"
#include "ui/controls.h"
#include "ui/helpviewer.h"

using zanvel::test::BoxRecorder;
using zanvel::ui::Application;
using zanvel::ui::BoxKind;
using zanvel::ui::FMain;
using zanvel::ui::THelpViewer;

namespace {

// A source that cannot be opened gives a null string, and so no rows. initTestCase fails on that,
// and Qt Test then runs none of the other functions, so no test passes merely because it had
// nothing to walk over.
QString HelpText() {
  QFile file(QStringLiteral(ZANVEL_HELP_SOURCE));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// "&amp;" has to come last. The source "&amp;lt;" stands for the text "&lt;"; were "&amp;"
// replaced first, the result would be replaced again and end as "<".
QString Unescape(QString html) {
  html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return html;
}

// The text of the cell of `row` with the given class, or a null string.
QString Cell(const QString& row, const QString& cls) {
  // The lazy group ends at the first "</td>", and without the dot-matches-everything option a cell
  // has to stand on one line of the source. A second cell of the same class in the row is not
  // looked at.
  const QRegularExpression cell(QStringLiteral("<td class=\"%1\">(.*?)</td>").arg(cls));
  const QRegularExpressionMatch match = cell.match(row);
  // Entities are decoded after the match, so text that shows markup cannot end the cell early. A
  // "<br>" stays in the text; examplesGiveTheirAnswers splits on it.
  return match.hasMatch() ? Unescape(match.captured(1)) : QString();
}

// The inner markup of each example row, in the order of the file. Here the dot does match line
// ends, so a row may spread its cells over several lines.
QStringList ExampleRows() {
  QStringList rows;
  const QRegularExpression example(QStringLiteral("<tr class=\"example\">(.*?)</tr>"),
                                   QRegularExpression::DotMatchesEverythingOption);
  for (const QRegularExpressionMatch& match : example.globalMatch(HelpText())) {
    rows << match.captured(1);
  }
  return rows;
}

}  // namespace

// Qt Test runs init and cleanup around every test function and around each data row of one, so
// each case has windows of its own; initTestCase runs once, before them all.
class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(!HelpText().isEmpty()); }
  void init() { zanvel::test::CreateWindows(); }
  void cleanup() { zanvel::test::DestroyWindows(); }

  // Comparing the two sets finds both a word without a row and a row for a word that the engine
  // does not have. Rows without a keyword cell are general examples and are passed over.
  void everyKeywordHasARow() {
    QSet<QString> documented;
    for (const QString& row : ExampleRows()) {
      const QString keyword = Cell(row, QStringLiteral("keyword"));
      if (keyword.isNull()) continue;
      // A set would swallow a second row for the same word, so duplicates are caught before the
      // insert.
      QVERIFY2(!documented.contains(keyword), qPrintable(keyword));
      documented.insert(keyword);
      QVERIFY2(Cell(row, QStringLiteral("sentence")).contains(keyword), qPrintable(keyword));
    }
    QSet<QString> vocabulary;
    // Keyword codes start at 1, and kKeywordCount itself is the last one.
    for (int code = 1; code <= zanvel::kKeywordCount; ++code) {
      vocabulary.insert(
          QString::fromUtf8(zanvel::KeywordUtf8(code).data(), zanvel::KeywordUtf8(code).size()));
    }
    // Two codes with the same word would collapse into one entry and make the set smaller than the
    // count.
    QCOMPARE(vocabulary.size(), zanvel::kKeywordCount);
    QCOMPARE(documented, vocabulary);
  }

  // The word list gives each word the vocabulary's own example and answer.
  void wordRowsAreTheVocabularysExamples() {
    const auto utf8 = [](std::string_view text) {
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    // Keyed by keyword, with a later row replacing an earlier one; that no word has two rows is
    // the business of everyKeywordHasARow.
    QHash<QString, QString> rows;
    for (const QString& row : ExampleRows()) {
      const QString keyword = Cell(row, QStringLiteral("keyword"));
      if (!keyword.isNull()) rows.insert(keyword, row);
    }
    for (int code = 1; code <= zanvel::kKeywordCount; ++code) {
      const zanvel::WordInfo word = zanvel::Word(code);
      // A word without a row gives a null string here, which the next check reports by the word's
      // name.
      const QString row = rows.value(utf8(word.keyword));
      QVERIFY2(!row.isEmpty(), qPrintable(utf8(word.keyword)));
      QCOMPARE(Cell(row, QStringLiteral("sentence")), utf8(word.example));
      QCOMPARE(Cell(row, QStringLiteral("answer")), utf8(word.answer));
    }
  }

  // One data row for each example in the file, named by its keyword, or by its sentence where it
  // has none, so that a failure names the example.
  void examplesGiveTheirAnswers_data() {
    QTest::addColumn<QString>("row");
    for (const QString& row : ExampleRows()) {
      const QString keyword = Cell(row, QStringLiteral("keyword"));
      const QString sentence = Cell(row, QStringLiteral("sentence"));
      QTest::newRow(qPrintable(keyword.isNull() ? sentence : keyword)) << row;
    }
  }
  void examplesGiveTheirAnswers() {
    QFETCH(QString, row);
    const QString sentence = Cell(row, QStringLiteral("sentence"));
    QVERIFY(!sentence.isEmpty());
    std::vector<std::string> lines;
    // "<br>" in the shown sentence separates the lines as they would be typed; each piece becomes
    // one input line, in the engine's CP932.
    for (const QString& line : sentence.split(QStringLiteral("<br>"))) {
      lines.push_back(zanvel::Utf8ToCp932(line.toStdString()));
    }
    // The messages are collected, not shown in the window's boxes.
    zanvel::RunOptions options;
    options.sink = [](std::string_view) {};
    const zanvel::RunOutcome outcome = zanvel::RunCalculation(lines, options);
    QStringList messages;
    for (const std::string& m : outcome.messages) {
      messages << QString::fromStdString(zanvel::Cp932ToUtf8(m));
    }
    const QString fault =
        outcome.fault ? QString::fromUtf8(zanvel::FaultText(*outcome.fault).data()) : QString();
    const QString answer = Cell(row, QStringLiteral("answer"));
    const QString message = Cell(row, QStringLiteral("message"));
    const QString expectedFault = Cell(row, QStringLiteral("fault"));
    // A row has to promise something. Without this, an example with no result cell would pass
    // whenever its sentence gives no answer, message or fault.
    QVERIFY(!answer.isNull() || !message.isNull() || !expectedFault.isNull());
    // A missing cell is an expectation too: a row with only a message must give an empty answer,
    // exactly that one message and no fault. A null and an empty QString compare equal.
    QCOMPARE(QString::fromStdString(outcome.answer), answer.isNull() ? QString() : answer);
    QCOMPARE(messages, message.isNull() ? QStringList() : QStringList{message});
    QCOMPARE(fault, expectedFault.isNull() ? QString() : expectedFault);
  }

  void viewerOpensAtTheContents() {
    BoxRecorder recorder;
    Application()->HelpFile = QStringLiteral(ZANVEL_HELP_SOURCE);
    FMain->MHelp->trigger();
    THelpViewer& viewer = Application()->HelpViewer();
    QVERIFY(viewer.isVisible());
    QVERIFY(recorder.boxes.empty());
    const QUrl source = viewer.Browser()->source();
    QCOMPARE(source.fileName(), QStringLiteral("Zanvel.hlp"));
    QCOMPARE(source.fragment(), THelpViewer::kContentsAnchor);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Zanvel ヘルプ"));
    // The document holds the contents anchor, and its text is the help, not markup.
    const QString plain = viewer.Browser()->toPlainText();
    QVERIFY(plain.contains(QStringLiteral("目次")));
    QVERIFY(plain.contains(QStringLiteral("3 と 4 を たす")));
    QVERIFY(!plain.contains(QStringLiteral("<td")));
    // The fragment of source() only repeats the address asked for, even if no such anchor exists,
    // so the anchor is looked for in the character formats of the document itself.
    bool anchor = false;
    for (QTextBlock block = viewer.Browser()->document()->begin(); block.isValid();
         block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorNames().contains(THelpViewer::kContentsAnchor)) {
          anchor = true;
        }
      }
    }
    QVERIFY(anchor);
    viewer.close();
  }

  // The two failures have their own wording: a path that does not exist is not found, while a
  // directory exists but cannot be read as a file. "says" is only the part that tells them apart.
  void missingFileIsTheViewersMessage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/zanvel/Zanvel.hlp")
                             << QStringLiteral("見つかりません");
    QTest::newRow("a directory") << QDir::tempPath() << QStringLiteral("読み込めません");
  }
  void missingFileIsTheViewersMessage() {
    QFETCH(QString, path);
    QFETCH(QString, says);
    BoxRecorder recorder;
    Application()->HelpFile = path;
    FMain->MHelp->trigger();
    QCOMPARE(recorder.boxes.size(), std::size_t{1});
    QCOMPARE(recorder.boxes[0].kind, BoxKind::Viewer);
    QCOMPARE(recorder.boxes[0].caption, THelpViewer::kCaption);
    QVERIFY(recorder.boxes[0].text.contains(path));
    QVERIFY(recorder.boxes[0].text.contains(says));
    QVERIFY(!Application()->HelpViewer().isVisible());
    // The program carries on.
    FMain->MCalcText->setPlainText(QStringLiteral("2 と 3 を かける"));
    zanvel::test::Calculate();
    QCOMPARE(FMain->EAnswer->text(), QStringLiteral("6"));
  }

  // With a missing file the boxes show which command was acted on: command 3 is refused with no
  // box, while HELP_FINDER is accepted and reports the file in one box. Its result is true
  // although no help appears.
  void onlyTheTableOfContentsCommand() {
    BoxRecorder recorder;
    Application()->HelpFile = QStringLiteral("/nonexistent/Zanvel.hlp");
    QVERIFY(!Application()->HelpCommand(3, 0));
    QVERIFY(recorder.boxes.empty());
    QVERIFY(Application()->HelpCommand(zanvel::ui::HELP_FINDER, 0));
    QCOMPARE(recorder.boxes.size(), std::size_t{1});
  }

  void programHelpPathIsAbsolute() {
    // A relative path would depend on the directory the program is started from.
    const QString path = QStringLiteral(ZANVEL_HELP_FILE);
    QVERIFY(QDir::isAbsolutePath(path));
    QVERIFY(path.endsWith(QStringLiteral("/Zanvel.hlp")));
  }

  void iconAfterItsDescription() {
    const QImage icon = zanvel::ui::ProgramIcon().toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.hasAlphaChannel());
    // The set holds whole pixels, alpha included, so one colour at two opacities would count as
    // two of the sixteen.
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb pixel = icon.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        QVERIFY(y < 27);  // the lowest five rows are transparent
        colours.insert(pixel);
      }
    }
    QVERIFY(colours.size() <= 16);
    QCOMPARE(QColor(icon.pixel(0, 0)), QColor(Qt::black));           // the frame
    QCOMPARE(QColor(icon.pixel(10, 12)), QColor(0x80, 0x80, 0x80));  // the slate
    QCOMPARE(QColor(icon.pixel(31, 20)), QColor(0xC0, 0xC0, 0xC0));  // the shadow
    QCOMPARE(qAlpha(icon.pixel(31, 0)), 0);
    // Each comparison adds 0 or 1. The bounds keep to rows 1 to 23 and columns 1 to 28, inside the
    // frame.
    int white = 0;
    for (int y = 1; y < 24; ++y) {
      for (int x = 1; x < 29; ++x)
        white += QColor(icon.pixel(x, y)) == QColor(Qt::white);
    }
    QVERIFY(white > 40);  // the two words
    QCOMPARE(FMain->windowIcon().pixmap(32, 32).toImage().size(), QSize(32, 32));
    QVERIFY(!QApplication::windowIcon().isNull());
  }
};

ZANVEL_UI_TEST_MAIN(HelpTest)

#include "help_test.moc"
