// What both windows share: the window font, the program icon, push buttons that Enter presses
// when they have the focus, and labels placed at a point and sized to their text.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

namespace zanvel::ui {

// "ＭＳ Ｐゴシック", 12 pixels high, falling back to the Japanese families a Linux machine
// has. Qt fonts carry no character set; the families chosen hold the Japanese glyphs.
QFont WindowFont();

// How much larger than the design the desktop draws its text: the size of the desktop's own
// font (the platform theme's) over the toolkit's plain 9 points, never below 1. The design's
// 12-pixel font at 96 pixels per inch is that plain size. The font resolution (Xft.dpi,
// QT_FONT_DPI) needs nothing here: the toolkit scales whole windows by it.
double TextScale();
// A length or a rectangle of the design (pixels at 96 per inch) at the desktop's text size.
int Scaled(int designPixels);
QRect Scaled(const QRect& design);

// The program icon, 32 x 32 pixels in 16 colours, transparent around the slate.
QPixmap ProgramIcon();

// A push button as the windows use it: never a default button, pressed by a click or, while it
// has the focus, by Space or Enter.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  TButton(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The general-purpose integer every component carries, kept as the property "Tag".
int Tag(const QObject* component);
void SetTag(QObject* component, int tag);

// A label at (left, top) of the design in its parent, sized to its text.
QLabel* PlaceLabel(const QString& text, int left, int top, QWidget* parent);

}  // namespace zanvel::ui
