// The input box's layout of what is shown.
#include "ui/memolayout.h"

#include <QPaintDevice>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "ui/readable.h"

namespace zanvel::ui {

namespace {

// How many pieces keep their layout between paints, at the least.
constexpr std::size_t kShapedKept = 1024;

bool IsMark(char16_t c) {
  return QChar(c).isMark();
}

// One line of text shaped whole, unwrapped.
void LayOutOneLine(QTextLayout& layout) {
  // Callers read only lineAt(0) of the result, so the text must stay on a single line whatever its
  // length.
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine().setPosition(QPointF(0, 0));
  layout.endLayout();
}

}  // namespace

// Both the text and the device are kept by reference or pointer, so they must outlive the layout.
// Until SetFont runs, the line height and ascent are just the fields' defaults.
TMemoLayout::TMemoLayout(TMemoText& text, QPaintDevice* device) : text_(text), device_(device) {}

void TMemoLayout::SetFont(const QFont& font) {
  font_ = font;
  advances_ = TAdvances(font);
  QTextLayout probe(QStringLiteral("Ag0あ漢"), font, device_);
  probe.beginLayout();
  const QTextLine line = probe.createLine();
  probe.endLayout();
  lineHeight_ = std::max<qreal>(1, std::ceil(line.height()));
  ascent_ = line.ascent();
  // The new advances must be in place first, since the text is measured with them. The old pieces
  // then go because their x positions came from the previous font; a preedit is gone until
  // SetPreedit is called again.
  text_.Remeasure(advances_);
  Forget();
  preedit_.reset();
}

void TMemoLayout::SetColouring(Colouring colouring) {
  colouring_ = std::move(colouring);
  Recolour();
}

// Resumes after the pieces that Changed kept, or starts at column 0, and measures with advances
// alone, so no piece is shaped here. 600 characters without tabs give pieces 0-256, 256-512 and
// 512-600; "ab" followed by a tab and "c" gives 0-2, the tab 2-3, and 3-4. The reference lasts
// until the line is erased by Changed, Forget or Trim.
TMemoLayout::Line& TMemoLayout::LineAt(qsizetype line) {
  Line& layout = lines_[line];
  if (layout.complete) return layout;
  const QStringView text = text_.Line(line);
  const qsizetype n = text.size();
  qsizetype column = layout.pieces.empty() ? 0 : layout.pieces.back().end;
  qreal x = layout.pieces.empty() ? 0 : layout.width;
  // An empty line gets one empty piece, so that ColumnX and ColumnAt can index a piece without a
  // check.
  if (n == 0) layout.pieces.push_back({});
  while (column < n) {
    Piece piece;
    piece.start = column;
    piece.x = x;
    if (text[column] == u'\t') {
      piece.tab = true;
      piece.end = column + 1;
      // A tab's width depends on the x where it starts, so it has a piece of its own and is
      // measured from the line's start, not from the piece's.
      x = TAdvances::AfterTab(x);
    } else {
      qsizetype end = std::min(n, column + kPiece);
      const qsizetype tab = text.mid(column, end - column).indexOf(u'\t');
      if (tab > 0) end = column + tab;
      // A piece never ends between a surrogate pair or before a combining mark.
      for (qsizetype more = 0;
           end < n && more < kPiece &&
           (QChar::isLowSurrogate(text[end].unicode()) || IsMark(text[end].unicode()));
           ++more) {
        ++end;
      }
      piece.end = end;
      x = advances_.Advance(x, text.mid(column, end - column));
    }
    column = piece.end;
    layout.pieces.push_back(std::move(piece));
  }
  layout.width = x;
  layout.complete = true;
  // The measured width is written back to the text only when it is off by more than half a unit,
  // so rounding noise doesn't raise the flag.
  if (std::abs(text_.Width(line) - x) > 0.5) {
    text_.SetWidth(line, x);
    widthChanged_ = true;
  }
  return layout;
}

// Shapes a piece on first need and then returns the same layout until it is unshaped. The piece
// must belong to this line as currently laid out, since its columns are added to the line's start
// to cut out the text.
QTextLayout& TMemoLayout::Shaped(qsizetype line, Piece& piece) {
  // Measuring marks the piece as well as drawing, so Trim spares whatever was asked for since the
  // last StartPaint.
  piece.used = paints_;
  if (piece.layout) return *piece.layout;
  const qsizetype lineStart = text_.LineStart(line);
  piece.layout = std::make_unique<QTextLayout>(
      QStringView(text_.Text()).mid(lineStart + piece.start, piece.end - piece.start).toString(),
      font_, device_);
  QTextLayout& layout = *piece.layout;
  if (colouring_) {
    QList<QTextLayout::FormatRange> formats;
    const qsizetype from = lineStart + piece.start;
    const qsizetype to = lineStart + piece.end;
    // A format never splits a character made of several code points (a letter and its
    // combining marks, an emoji sequence): split, its parts would be shaped apart.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, layout.text());
    // Positions inside a character move forward to its end, for starts and ends alike, so
    // neighbouring ranges neither overlap nor leave a gap. With a letter at 10 and its mark at 11,
    // a range ending at 11 and the next one starting there both move to 12.
    const auto whole = [&](qsizetype position) {
      if (position <= from || position >= to) return position;
      clusters.setPosition(position - from);
      return clusters.isAtBoundary() ? position : from + clusters.toNextBoundary();
    };
    for (QTextLayout::FormatRange range : colouring_(from, to)) {
      const qsizetype start = whole(std::max<qsizetype>(range.start, from));
      const qsizetype end = whole(std::min<qsizetype>(range.start + range.length, to));
      // Ranges outside the piece, or inside a single character, end up empty here and are dropped.
      if (start >= end) continue;
      range.start = ClampInt(start - from);
      range.length = ClampInt(end - start);
      // Coloured text stays readable on its background, whatever colours the palette gives.
      if (range.format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor background = range.format.hasProperty(QTextFormat::BackgroundBrush)
                                      ? range.format.background().color()
                                      : background_;
        range.format.setForeground(Readable(range.format.foreground().color(), background));
      }
      formats.append(range);
    }
    layout.setFormats(formats);
  }
  // Keeps the shaping result after endLayout, so that repeated paints needn't shape the text
  // again.
  layout.setCacheEnabled(true);
  LayOutOneLine(layout);
  ++shaped_;
  return layout;
}

// Finds the last piece that starts at or before the column. A column on a border belongs to the
// later piece (256 is in the second), and the line's end belongs to the last one.
std::size_t TMemoLayout::PieceAt(const Line& line, qsizetype column) {
  const auto after = std::upper_bound(line.pieces.begin(), line.pieces.end(), column,
                                      [](qsizetype c, const Piece& p) { return c < p.start; });
  return after == line.pieces.begin() ? 0
                                      : static_cast<std::size_t>(after - line.pieces.begin()) - 1;
}

std::size_t TMemoLayout::PieceAtX(const Line& line, qreal x) {
  const auto after = std::upper_bound(line.pieces.begin(), line.pieces.end(), x,
                                      [](qreal at, const Piece& p) { return at < p.x; });
  return after == line.pieces.begin() ? 0
                                      : static_cast<std::size_t>(after - line.pieces.begin()) - 1;
}

// The piece's start comes from the advances and the offset within it from the shaped layout. The
// column after a tab that ends the line has no later piece, so it is drawn at the line's width.
qreal TMemoLayout::ColumnX(qsizetype line, qsizetype column) {
  Line& layout = LineAt(line);
  const std::size_t index = PieceAt(layout, column);
  Piece& piece = layout.pieces[index];
  if (piece.tab) {
    return column == piece.start
               ? piece.x
               : (index + 1 < layout.pieces.size() ? layout.pieces[index + 1].x : layout.width);
  }
  return piece.x + Shaped(line, piece).lineAt(0).cursorToX(ClampInt(column - piece.start));
}

qsizetype TMemoLayout::ColumnAt(qsizetype line, qreal x) {
  Line& layout = LineAt(line);
  const std::size_t index = PieceAtX(layout, x);
  Piece& piece = layout.pieces[index];
  if (piece.tab) {
    const qreal end = index + 1 < layout.pieces.size() ? layout.pieces[index + 1].x : layout.width;
    // The nearer edge of the tab wins: for a tab from x 20 to 60, x 35 gives the column before it
    // and x 45 the column after.
    return x - piece.x < (end - piece.x) / 2 ? piece.start : piece.end;
  }
  const int at = Shaped(line, piece).lineAt(0).xToCursor(x - piece.x);
  return std::clamp<qsizetype>(piece.start + at, piece.start, piece.end);
}

// Dropping a layout one at a time goes through here to keep shaped_ equal to the number of layouts
// held; the null check prevents counting a piece twice.
void TMemoLayout::Unshape(Piece& piece) {
  if (!piece.layout) return;
  piece.layout.reset();
  --shaped_;
}

void TMemoLayout::Changed(qsizetype firstLine, qsizetype column, bool linesChanged) {
  // The pieces before the change stay as they are; one more is laid out again, since the
  // change may join a mark to the piece before it.
  if (auto it = lines_.find(firstLine); it != lines_.end()) {
    Line& layout = it->second;
    const std::size_t index = layout.pieces.empty() ? 0 : PieceAt(layout, column);
    const std::size_t keep = index > 0 ? index - 1 : 0;
    if (keep < layout.pieces.size()) {
      // LineAt resumes from this width. With pieces at 0, 256 and 512, a change at column 520
      // keeps only the first, and the width becomes the x of column 256.
      layout.width = layout.pieces[keep].x;
      for (std::size_t i = keep; i < layout.pieces.size(); ++i) {
        Unshape(layout.pieces[i]);
      }
      layout.pieces.resize(keep);
    }
    layout.complete = false;
  }
  // An edit within a line leaves later lines' numbers and columns as they were, and pieces store
  // only columns, so those layouts remain valid.
  if (!linesChanged) return;
  // Lines after the change have moved: their layouts go.
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (it->first > firstLine) {
      for (Piece& piece : it->second.pieces) {
        Unshape(piece);
      }
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

void TMemoLayout::Forget() {
  lines_.clear();
  shaped_ = 0;
}

// Belongs at the end of a paint: run before the drawing, it would take the pieces about to be
// drawn for unused ones. It may erase lines, so no Line or Piece reference should be held across
// it.
void TMemoLayout::Trim(qsizetype first, qsizetype last) {
  // The count is rebuilt during the sweep: with 1500 shaped pieces, 60 of them used in this paint,
  // it ends at 60. A paint that uses more than the limit keeps them all.
  if (shaped_ > kShapedKept) {
    shaped_ = 0;
    for (auto& [line, layout] : lines_) {
      for (Piece& piece : layout.pieces) {
        if (piece.used != paints_) piece.layout.reset();
        if (piece.layout) ++shaped_;
      }
    }
  }
  if (lines_.size() > 4 * kShapedKept) {
    for (auto it = lines_.begin(); it != lines_.end();) {
      const bool near = it->first >= first - 64 && it->first <= last + 64;
      if (!near) {
        for (Piece& piece : it->second.pieces) {
          Unshape(piece);
        }
        it = lines_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool TMemoLayout::TakeWidthChanged() {
  return std::exchange(widthChanged_, false);
}

// Only the shaped layouts go. Pieces and their x positions stay, because the advances don't depend
// on colours.
void TMemoLayout::Recolour() {
  for (auto& [line, layout] : lines_) {
    for (Piece& piece : layout.pieces) {
      piece.layout.reset();
    }
  }
  shaped_ = 0;
}

void TMemoLayout::Recolour(qsizetype from, qsizetype to) {
  const qsizetype firstLine = text_.LineOf(from);
  const qsizetype lastLine = text_.LineOf(to);
  for (auto& [line, layout] : lines_) {
    if (line < firstLine || line > lastLine) continue;
    const qsizetype start = text_.LineStart(line);
    for (Piece& piece : layout.pieces) {
      // Both ends are inclusive: with pieces at 1000-1256 and 1256-1512, recolouring from 1256 to
      // 1300 drops both, so a neighbour that only meets the range is coloured again too.
      if (start + piece.end < from || start + piece.start > to) continue;
      Unshape(piece);
    }
  }
}

// Lays out and shapes nothing itself: a line not laid out gives an empty list, and unshaped pieces
// are passed over.
QList<QTextLayout::FormatRange> TMemoLayout::DrawnFormats(qsizetype line) const {
  QList<QTextLayout::FormatRange> formats;
  const auto it = lines_.find(line);
  if (it == lines_.end()) return formats;
  const qsizetype lineStart = text_.LineStart(line);
  for (const Piece& piece : it->second.pieces) {
    if (!piece.layout) continue;
    for (QTextLayout::FormatRange range : piece.layout->formats()) {
      // Formats are stored from the piece's start; with the line at 1000 and the piece at column
      // 256, a start of 5 becomes 1261.
      range.start += ClampInt(lineStart + piece.start);
      formats.append(range);
    }
  }
  return formats;
}

// The preedit has a layout apart from the pieces, so it is not counted in shaped_ and neither Trim
// nor Recolour touches it.
void TMemoLayout::SetPreedit(const QString& text, QList<QTextLayout::FormatRange> formats) {
  preedit_.reset();
  if (text.isEmpty()) return;
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({0, ClampInt(text.size()), underline});
  }
  preedit_ = std::make_unique<QTextLayout>(text, font_, device_);
  preedit_->setFormats(formats);
  LayOutOneLine(*preedit_);
}

qreal TMemoLayout::PreeditWidth() const {
  return preedit_ ? preedit_->lineAt(0).naturalTextWidth() : 0;
}

}  // namespace zanvel::ui
