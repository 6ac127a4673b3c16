// The reading aid's colours in the input box, readable in the palettes Debian ships: Fusion's,
// each colour scheme of qt6ct, and a dark high-contrast desktop palette that leaves the link
// colours at their defaults. Numbers, words, comments and the mark where a run stopped reach a
// contrast of 4.5:1 on what they are drawn on, keep the palette's hue, and the mark is drawn
// unlike a selection.
#include <QDir>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <cmath>
#include <optional>

#include "tests/ui/uitest.h"
#include "ui/boxreadingaid.h"
#include "ui/memo.h"

using zanvel::ui::TBoxReadingAid;
using zanvel::ui::TMemo;

namespace {

// The contrast ratio of the web's accessibility guidelines, worked out here on its own.
double Linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}
QColor Opaque(const QColor& c, const QColor& under) {
  const double a = c.alphaF();
  return QColor::fromRgbF(static_cast<float>(c.redF() * a + under.redF() * (1 - a)),
                          static_cast<float>(c.greenF() * a + under.greenF() * (1 - a)),
                          static_cast<float>(c.blueF() * a + under.blueF() * (1 - a)));
}
double Contrast(const QColor& text, const QColor& background) {
  const double a = Luminance(Opaque(text, background));
  const double b = Luminance(background);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A colour scheme of qt6ct: each group's colours in the order of QPalette's roles.
QPalette SchemePalette(const QString& path) {
  QSettings scheme(path, QSettings::IniFormat);
  QPalette palette;
  const std::pair<const char*, QPalette::ColorGroup> groups[] = {
      {"ColorScheme/active_colors", QPalette::Active},
      {"ColorScheme/inactive_colors", QPalette::Inactive},
      {"ColorScheme/disabled_colors", QPalette::Disabled}};
  for (const auto& [key, group] : groups) {
    const QStringList colours = scheme.value(key).toStringList();
    for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
      palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                       QColor(colours[role].trimmed()));
  }
  return palette;
}

}  // namespace

Q_DECLARE_METATYPE(QPalette)

class ReadingColoursTest : public QObject {
  Q_OBJECT

 private slots:
  void readable_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("the default") << QApplication::palette();
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QVERIFY(fusion != nullptr);
    QTest::newRow("Fusion") << fusion->standardPalette();
    delete fusion;
    QTest::newRow("high contrast, link colours left as they are")
        << zanvel::test::DarkHighContrastPalette();
    const QDir schemes(QStringLiteral("/usr/share/qt6ct/colors"));
    const QStringList files = schemes.entryList({QStringLiteral("*.conf")}, QDir::Files);
    QVERIFY2(!files.isEmpty(),
             "qt6ct's colour schemes are missing (scripts/deps.sh installs qt6ct)");
    for (const QString& file : files) {
      QTest::newRow(qPrintable(QStringLiteral("qt6ct ") + file))
          << SchemePalette(schemes.filePath(file));
    }
  }
  void readable() {
    QFETCH(QPalette, palette);
    TMemo memo;
    memo.setPalette(palette);
    auto* reading = new TBoxReadingAid(&memo, &memo);
    memo.resize(400, 100);
    const QString text = QStringLiteral("{注} 3 と 4 を たす 5 を ひく");
    memo.setPlainText(text);
    const qsizetype stopped = text.indexOf(QStringLiteral("ひく"));
    reading->Aid().MarkStop(stopped + 2);
    QVERIFY(reading->Aid().Mark().has_value());
    memo.recolour();
    memo.viewport()->grab();
    const QList<QTextLayout::FormatRange> drawn = memo.drawnFormats(0);
    const auto at = [&](qsizetype p) {
      QTextCharFormat here;
      for (const QTextLayout::FormatRange& r : drawn)
        if (r.start <= p && p < r.start + r.length) here.merge(r.format);
      return here;
    };
    const QColor base = palette.color(QPalette::Base);
    struct Part {
      const char* what;
      qsizetype at;
      QPalette::ColorRole role;
    };
    const Part parts[] = {{"comment", 1, QPalette::PlaceholderText},
                          {"number", text.indexOf(u'3'), QPalette::Link},
                          {"word", text.indexOf(QStringLiteral("たす")), QPalette::LinkVisited},
                          {"stop mark", stopped, QPalette::LinkVisited}};
    for (const Part& part : parts) {
      const QTextCharFormat format = at(part.at);
      QVERIFY2(format.hasProperty(QTextFormat::ForegroundBrush), part.what);
      const QColor background =
          format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : base;
      const QColor colour = format.foreground().color();
      const QColor given = palette.color(part.role);
      const double ratio = Contrast(colour, background);
      qInfo("%s: %s on %s, %.2f:1 (the palette's %s: %.2f:1)", part.what, qPrintable(colour.name()),
            qPrintable(background.name()), ratio, qPrintable(given.name(QColor::HexArgb)),
            Contrast(given, background));
      QVERIFY2(ratio >= 4.5, part.what);
      // The palette's own colour where it reads well enough, else its hue made lighter or
      // darker.
      if (Contrast(given, background) >= 4.5 && given.alpha() == 255) {
        QCOMPARE(colour, given);
      } else if (given.hslSaturationF() > 0.1 && colour.hslSaturationF() > 0.1) {
        QVERIFY2(std::abs(colour.hslHue() - given.hslHue()) <= 3, part.what);
      }
    }
    // The stop mark: not the selection's colours, and not the plain background either.
    const QTextCharFormat mark = at(stopped);
    QVERIFY(mark.background().color() != palette.color(QPalette::Highlight));
    QVERIFY(mark.background().color() != base);
    QVERIFY(mark.foreground().color() != palette.color(QPalette::HighlightedText) ||
            mark.underlineStyle() != QTextCharFormat::NoUnderline);
    QVERIFY(mark.underlineStyle() != QTextCharFormat::NoUnderline);
  }
};

QTEST_MAIN(ReadingColoursTest)
#include "reading_colours_test.moc"
