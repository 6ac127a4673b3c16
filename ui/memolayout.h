// The input box's text as it is laid out for the screen: every line in pieces of a few hundred
// characters, each piece shaped by a layout of its own only once it is drawn or measured, and
// the input method's preedit text. A plain object apart from the view that scrolls and paints:
// asking where a column is drawn may shape a piece, so the calls that do are not const.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/memotext.h"

class QPaintDevice;

namespace zanvel::ui {

class TMemoLayout {
 public:
  // A piece of a line, drawn by a layout of its own: at most kPiece characters, or one tab.
  struct Piece {
    qsizetype start = 0, end = 0;  // columns in the line
    qreal x = 0;                   // where it starts, from the line's start
    bool tab = false;
    std::unique_ptr<QTextLayout> layout;
    quint64 used = 0;  // the paint that last drew it
  };
  struct Line {
    std::vector<Piece> pieces;  // at least one, also for an empty line, once complete
    qreal width = 0;            // where the last piece ends (while incomplete: the kept ones)
    bool complete = false;
  };
  static constexpr qsizetype kPiece = 256;

  // Colours of a range of the text, in positions of the text, asked for as a piece is shaped.
  using Colouring = std::function<QList<QTextLayout::FormatRange>(qsizetype from, qsizetype to)>;

  // Lays out `text`, which it corrects the widths of as the shaped pieces measure them; shapes
  // for `device` (the view's).
  TMemoLayout(TMemoText& text, QPaintDevice* device);

  // A new font: the text measured again and every layout dropped.
  void SetFont(const QFont& font);
  const QFont& Font() const { return font_; }
  // One line's height, with the Japanese fallback fonts' ascent and descent in it.
  qreal LineHeight() const { return lineHeight_; }
  qreal Ascent() const { return ascent_; }
  // The advances that the text's edits are measured with.
  TAdvances& Advances() { return advances_; }

  // The colouring, and the background that its colours are kept readable on (for pieces
  // shaped from now on).
  void SetColouring(Colouring colouring);
  void SetBackground(const QColor& background) { background_ = background; }
  // Colours asked for again: for every piece, or for those that touch [from, to).
  void Recolour();
  void Recolour(qsizetype from, qsizetype to);
  // The formats that the shaped pieces of a line hold, in positions of the text.
  QList<QTextLayout::FormatRange> DrawnFormats(qsizetype line) const;

  // A line laid out in pieces (none shaped yet), and a piece shaped.
  Line& LineAt(qsizetype line);
  QTextLayout& Shaped(qsizetype line, Piece& piece);
  // The piece that holds a column, and the piece under an x from the line's start.
  static std::size_t PieceAt(const Line& line, qsizetype column);
  static std::size_t PieceAtX(const Line& line, qreal x);
  // Where a column is drawn from the line's start, and the column nearest to an x.
  qreal ColumnX(qsizetype line, qsizetype column);
  qsizetype ColumnAt(qsizetype line, qreal x);

  // The text changed at a column of `firstLine`; with `linesChanged`, the lines after it moved.
  void Changed(qsizetype firstLine, qsizetype column, bool linesChanged);
  // The text was replaced whole: every layout goes.
  void Forget();

  // A paint begins; Trim then drops the shaped pieces that it did not draw, once there are
  // many, and the lines far from [first, last].
  void StartPaint() { ++paints_; }
  void Trim(qsizetype first, qsizetype last);
  // Whether a line's width, as its pieces measured it, changed since this was last asked.
  bool TakeWidthChanged();
  bool WidthChanged() const { return widthChanged_; }

  // The input method's preedit text with its formats (underlined where it brings none); an
  // empty text removes it.
  void SetPreedit(const QString& text, QList<QTextLayout::FormatRange> formats);
  bool HasPreedit() const { return preedit_ != nullptr; }
  const QTextLayout* Preedit() const { return preedit_.get(); }
  qreal PreeditWidth() const;

 private:
  void Unshape(Piece& piece);

  TMemoText& text_;
  QPaintDevice* device_;
  QFont font_;
  TAdvances advances_;
  qreal lineHeight_ = 12;
  qreal ascent_ = 10;
  Colouring colouring_;
  QColor background_;
  std::unordered_map<qsizetype, Line> lines_;
  quint64 paints_ = 0;
  std::size_t shaped_ = 0;     // pieces holding a layout
  bool widthChanged_ = false;  // a line's width moved the scroll range
  std::unique_ptr<QTextLayout> preedit_;
};

}  // namespace zanvel::ui
