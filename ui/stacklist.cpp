// The stack list's rows.
#include "ui/stacklist.h"

#include <QSize>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/numtext.h"

namespace zanvel::ui {

namespace {

QString ValueText(Extended value) {
  return QString::fromStdString(FloatToStr(value));
}

// The digits of a whole number below 10^15 in magnitude, which the general format shows as
// they are; 0 for any other value.
int PlainDigits(Extended value) {
  if (!(std::fabs(value) < 1e15L) || value != std::trunc(value)) return 0;
  int digits = 1;
  for (Extended bound = 10; std::fabs(value) >= bound; bound *= 10)
    ++digits;
  return digits;
}

}  // namespace

void TStackListModel::SetRowFont(const QFont& font, int textMargin, int visibleWidth) {
  metrics_.emplace(font);
  textMargin_ = textMargin;
  visibleWidth_ = visibleWidth;
  digitWidth_ = 0;
  QChar widest = QChar('0');
  for (char digit = '0'; digit <= '9'; ++digit) {
    const int width = metrics_->horizontalAdvance(QChar(digit));
    if (width > digitWidth_) {
      digitWidth_ = width;
      widest = QChar(digit);
    }
  }
  // The longest texts: a negative value in exponent notation with a four-digit exponent.
  QString longest = QStringLiteral("-0.00000000000000E-0000");
  longest.replace(QChar('0'), widest);
  longestWidth_ = metrics_->horizontalAdvance(longest);
  beginResetModel();
  rowWidth_ = WidestText() + 2 * textMargin_;
  endResetModel();
}

void TStackListModel::SetValues(std::vector<Extended> values) {
  beginResetModel();
  values_ = std::move(values);
  formatted_ = 0;
  rowWidth_ = WidestText() + 2 * textMargin_;
  endResetModel();
}

void TStackListModel::Clear() {
  SetValues({});
}

int TStackListModel::TextWidth(Extended value) const {
  // Whole numbers, the common case on a deep stack, are measured without formatting them.
  if (const int digits = PlainDigits(value); digits > 0) {
    return digits * digitWidth_ + (value < 0 ? metrics_->horizontalAdvance(QChar('-')) : 0);
  }
  return metrics_->horizontalAdvance(ValueText(value));
}

int TStackListModel::WidestText() const {
  if (!metrics_) return 0;
  int widest = 0;
  for (const Extended value : values_) {
    widest = std::max(widest, TextWidth(value));
    // Once one row does not fit, the rows are made wide enough for any value rather than
    // formatting every value of a deep stack.
    if (widest + 2 * textMargin_ > visibleWidth_) return std::max(widest, longestWidth_);
  }
  return widest;
}

int TStackListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A view counts rows in int; a deeper stack lists its first INT_MAX values.
  return values_.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                            : static_cast<int>(values_.size());
}

QVariant TStackListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:  // the whole value, however much of it the row shows
      ++formatted_;
      return ValueText(values_[static_cast<std::size_t>(index.row())]);
    case Qt::AccessibleDescriptionRole:  // the position, counted from the top
      return QStringLiteral("%1 / %2").arg(index.row() + 1).arg(rowCount());
    case Qt::ToolTipRole: {
      // Only for a value that does not fit at once.
      const Extended value = values_[static_cast<std::size_t>(index.row())];
      if (metrics_ && TextWidth(value) + 2 * textMargin_ <= visibleWidth_) return {};
      return ValueText(value);
    }
    case Qt::SizeHintRole:
      return QSize(rowWidth_, kLineHeight);
    default:
      return {};
  }
}

}  // namespace zanvel::ui
