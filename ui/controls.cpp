// The shared window pieces.
#include "ui/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

namespace zanvel::ui {

namespace {
#include "ui/zanvel.xpm"
}  // namespace

// A font set in pixels reports a point size of -1, and its pixel size is then divided by 12, which
// is 9 points at 96 per inch. A 13.5-point desktop font gives 1.5; an 8-point one gives 0.89,
// raised to 1.
double TextScale() {
  constexpr double kPlainPoints = 9;
  const QFont desktop = QApplication::font();
  const double size =
      desktop.pointSizeF() > 0 ? desktop.pointSizeF() / kPlainPoints : desktop.pixelSize() / 12.0;
  return std::max(size, 1.0);
}

int Scaled(int designPixels) {
  return qRound(designPixels * TextScale());
}

// Position and size are rounded separately, so the far edge can be a pixel off: at scale 1.5, left
// 3 and width 3 become 5 and 5, ending at 10, where Scaled(6) is 9.
QRect Scaled(const QRect& design) {
  return {Scaled(design.left()), Scaled(design.top()), Scaled(design.width()),
          Scaled(design.height())};
}

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("IPAGothic"), QStringLiteral("VL PGothic")});
  font.setPixelSize(Scaled(12));
  return font;
}

QPixmap ProgramIcon() {
  return QPixmap(zanvel_xpm);
}

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries KeypadModifier, so that bit is masked out. Enter with Ctrl, Shift
  // or Alt, and the repeats of a held key, go to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

int Tag(const QObject* component) {
  // An object without the property reads as 0.
  return component->property("Tag").toInt();
}

void SetTag(QObject* component, int tag) {
  component->setProperty("Tag", tag);
}

QLabel* PlaceLabel(const QString& text, int left, int top, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->move(Scaled(left), Scaled(top));
  // Measures with the font the label has now, inherited from the parent: set the parent's font
  // first.
  label->adjustSize();
  return label;
}

}  // namespace zanvel::ui
