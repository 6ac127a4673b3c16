// The stack list's rows.
#include "ui/stacklist.h"

#include <QSize>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/numtext.h"
#include "ui/controls.h"

namespace zanvel::ui {

namespace {

QString ValueText(Extended value) {
  return QString::fromStdString(FloatToStr(value));
}

// A whole number below 2^49 in magnitude, which the general format shows as its plain digits.
// Read from the bits (64-bit significand with its leading bit, then sign and exponent): loading
// and comparing x87 values would cost several times more on a deep stack.
struct PlainWhole {
  bool whole = false;
  bool negative = false;
  std::uint64_t magnitude = 0;
};
PlainWhole ReadPlainWhole(const Extended& value) {
  static_assert(sizeof(Extended) >= 10 && std::numeric_limits<Extended>::digits == 64);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  const bool negative = (signAndExponent & 0x8000) != 0;
  if (significand == 0) return {(signAndExponent & 0x7FFF) == 0, false, 0};  // a zero
  const int exponent = (signAndExponent & 0x7FFF) - 16383;
  if (exponent < 0 || exponent > 48) return {};
  if ((significand << (exponent + 1)) != 0) return {};  // bits below the point
  return {true, negative, significand >> (63 - exponent)};
}

// How many digits a whole number has.
int Digits(std::uint64_t magnitude) {
  int digits = 1;
  for (; magnitude >= 10; magnitude /= 10)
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
  if (const PlainWhole plain = ReadPlainWhole(value); plain.whole) {
    return WholeWidth(plain.magnitude, plain.negative);
  }
  return metrics_->horizontalAdvance(ValueText(value));
}

int TStackListModel::WholeWidth(std::uint64_t magnitude, bool negative) const {
  return Digits(magnitude) * digitWidth_ + (negative ? metrics_->horizontalAdvance(QChar('-')) : 0);
}

int TStackListModel::WidestText() const {
  if (!metrics_) return 0;
  // Whole numbers, the common case on a deep stack, are neither formatted nor measured one by
  // one: the widest is the one with the most digits, with or without a sign.
  std::uint64_t largest[2] = {0, 0};  // positive, negative
  bool seen[2] = {false, false};
  int widest = 0;
  for (const Extended& value : values_) {
    if (const PlainWhole plain = ReadPlainWhole(value); plain.whole) {
      largest[plain.negative] = std::max(largest[plain.negative], plain.magnitude);
      seen[plain.negative] = true;
      continue;
    }
    widest = std::max(widest, metrics_->horizontalAdvance(ValueText(value)));
    // Once one row does not fit, the rows are made wide enough for any value rather than
    // formatting every value of a deep stack.
    if (widest + 2 * textMargin_ > visibleWidth_) return std::max(widest, longestWidth_);
  }
  for (const bool negative : {false, true}) {
    if (seen[negative]) widest = std::max(widest, WholeWidth(largest[negative], negative));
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
      return QSize(rowWidth_, Scaled(kLineHeight));
    default:
      return {};
  }
}

}  // namespace zanvel::ui
