// Every character the windows draw has a glyph in the font that draws it: the labels, buttons
// and menu of the main window, the About box with each of its remarks, every message and error
// box, and the help viewer with the whole help file. Whether a font draws a character is
// asked of the font itself (QFontMetrics::inFontUcs4, which also asks the faces that fontconfig
// falls back to), never decided by its name: a font that lacks a character draws an empty box.
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolTip>
#include <string_view>

#include "engine/messages.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"
#include "tests/ui/uitest.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/controls.h"
#include "ui/helpviewer.h"

using zanvel::test::RealBoxCloser;
using zanvel::ui::FAbout;
using zanvel::ui::FMain;
using zanvel::ui::TFAbout;

namespace {

// What the answer box, the stack list and its tooltips draw: numbers in the number format.
const QString kNumberCharacters = QStringLiteral("0123456789.-E");

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class Coverage {
 public:
  // Record every character of `text` that `font` has no glyph for, naming where it is drawn.
  void Check(const QString& where, const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QString missing;
    for (const char32_t c : text.toUcs4()) {
      // Line and paragraph ends are no glyphs; a mnemonic's "&" is not drawn.
      if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == '&') continue;
      if (!metrics.inFontUcs4(c) && !missing.contains(QString::fromUcs4(&c, 1))) {
        missing += QString::fromUcs4(&c, 1);
      }
    }
    ++checked_;
    if (!missing.isEmpty()) {
      failures_ << QStringLiteral("%1: no glyph for 「%2」 in %3")
                       .arg(where, missing, font.families().join(QStringLiteral(", ")));
    }
  }

  // Every text that `top` and the widgets in it draw, each in its own font.
  void CheckWidgets(const QString& where, QWidget* top) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets) {
      const QString name = where + QStringLiteral(" ") + widget->objectName();
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        Check(name, label->text(), label->font());
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        Check(name, button->text(), button->font());
      } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        for (const QAction* action : menu->actions()) {
          Check(name + QStringLiteral(" ") + action->text(), action->text(), menu->font());
        }
      } else if (auto* browser = qobject_cast<QTextBrowser*>(widget)) {
        CheckDocument(name, *browser->document());
      } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        Check(name, line->text(), line->font());
      } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        Check(name, memo->toPlainText(), memo->font());
      }
    }
  }

  // Every fragment of a rich text in the font its format resolves to.
  void CheckDocument(const QString& where, const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        if (!part.isValid()) continue;
        const QFont font = part.charFormat().font().resolve(document.defaultFont());
        Check(where, part.text(), font);
      }
    }
  }

  int Checked() const { return checked_; }
  QString Failures() const { return failures_.join(QStringLiteral("\n")); }
  bool Ok() const { return failures_.isEmpty(); }

 private:
  QStringList failures_;
  int checked_ = 0;
};

}  // namespace

class FontCoverageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    zanvel::ui::Application()->HelpFile = QStringLiteral(ZANVEL_TEST_HELP_FILE);
    zanvel::test::CreateWindows();
  }
  void cleanup() { zanvel::test::DestroyWindows(); }

  void mainWindowAndMenu() {
    // For the reader of the log: the face the window's font resolves to here.
    const QRawFont face = QRawFont::fromFont(FMain->font());
    qInfo("the window font resolves to %s (%s)", qPrintable(face.familyName()),
          qPrintable(QFontInfo(FMain->font()).family()));
    Coverage coverage;
    coverage.CheckWidgets(QStringLiteral("main window"), FMain);
    coverage.Check(QStringLiteral("answer"), kNumberCharacters, FMain->EAnswer->font());
    coverage.Check(QStringLiteral("stack list"), kNumberCharacters, FMain->LBStack->font());
    coverage.Check(QStringLiteral("tooltip"), kNumberCharacters, QToolTip::font());
    FMain->PopupMenu1->popup(FMain->mapToGlobal(QPoint(40, 40)));
    ZANVEL_WAIT_EXPOSED("the popup menu on screen", FMain->PopupMenu1);
    coverage.CheckWidgets(QStringLiteral("menu"), FMain->PopupMenu1);
    FMain->PopupMenu1->hide();
    QVERIFY2(coverage.Ok(), qPrintable(coverage.Failures()));
    QVERIFY(coverage.Checked() > 10);  // the walk found the window's texts
  }

  // The About box as it shows, once for every remark it cycles through.
  void aboutBoxWithEveryRemark() {
    Coverage coverage;
    for (std::size_t i = 0; i < TFAbout::kRemarks.size(); ++i) {
      bool shown = false;
      zanvel::test::WhenModal([&] {
        coverage.CheckWidgets(QStringLiteral("About box, remark %1").arg(i), FAbout);
        shown = FAbout->LMessage->text() == TFAbout::kRemarks[i];
        FAbout->BOK->click();
      });
      FMain->MAbout->trigger();
      QVERIFY2(shown, qPrintable(QStringLiteral("remark %1 was not shown").arg(i)));
    }
    QVERIFY2(coverage.Ok(), qPrintable(coverage.Failures()));
  }

  // The real boxes, each with every text it can show: the engine's messages, the floating-point
  // faults, and the window's own texts.
  void everyBox() {
    QStringList messages;
    for (const auto message :
         {zanvel::EngineMessage::StackEmpty, zanvel::EngineMessage::MalformedNumber,
          zanvel::EngineMessage::OutOfRange, zanvel::EngineMessage::DivisionByZero}) {
      messages << FromUtf8(zanvel::Cp932ToUtf8(zanvel::MessageText(message)));
    }
    messages << QStringLiteral("計算を中止しました。");
    QStringList errors;
    for (const auto fault : {zanvel::FpFault::InvalidOperation, zanvel::FpFault::DivisionByZero,
                             zanvel::FpFault::Overflow}) {
      errors << FromUtf8(zanvel::FaultText(fault));
    }
    errors << QStringLiteral("メモリが不足しています。")
           << QStringLiteral("処理中に例外が発生しました。");

    Coverage coverage;
    RealBoxCloser closer;
    closer.onBox = [&](QWidget* box) { coverage.CheckWidgets(QStringLiteral("box"), box); };
    for (const QString& text : messages)
      zanvel::ui::ShowMessageBox(text);
    for (const QString& text : errors)
      zanvel::ui::ShowErrorBox(text);
    QCOMPARE(closer.shown.size(), static_cast<std::size_t>(messages.size() + errors.size()));
    QVERIFY2(coverage.Ok(), qPrintable(coverage.Failures()));
  }

  // The help viewer open at its contents, with the whole help file in its document; the input
  // box draws whatever the help shows, since its examples are meant to be typed there.
  void helpViewerAndTheInputBox() {
    Coverage coverage;
    FMain->MHelp->trigger();
    zanvel::ui::THelpViewer& viewer = zanvel::ui::Application()->HelpViewer();
    ZANVEL_WAIT_EXPOSED("the help viewer on screen", &viewer);
    const QString help = viewer.Browser()->toPlainText();
    QVERIFY2(help.contains(QStringLiteral("平方根")), "the help file is not shown");
    coverage.CheckWidgets(QStringLiteral("help"), &viewer);
    coverage.Check(QStringLiteral("input box"), help, FMain->MCalcText->font());
    viewer.close();
    QVERIFY2(coverage.Ok(), qPrintable(coverage.Failures()));
  }
};

ZANVEL_UI_TEST_MAIN(FontCoverageTest)

#include "font_coverage_test.moc"
