// The stack list's rows.
#include "ui/stacklist.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSize>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/stack.h"
#include "platform/extended.h"
#include "ui/controls.h"

namespace zanvel::ui {

namespace {

QString ValueText(Extended value) {
  return QString::fromStdString(zanvel::ValueText(value));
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
  const auto [signAndExponent, significand] = PatternOf(value);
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

int TStackList::Rows() const {
  return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int TStackList::ShownRows() const {
  return std::max(1, viewport()->height() / std::max(1, row_.height()));
}

void TStackList::doItemsLayout() {
  // The rows' size once, from the first row; no row is visited.
  if (Rows() > 0) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QSize hint = itemDelegateForIndex(model()->index(0, 0, rootIndex()))
                           ->sizeHint(option, model()->index(0, 0, rootIndex()));
    if (hint.height() > 0) row_ = hint;
  }
  QAbstractItemView::doItemsLayout();
}

void TStackList::updateGeometries() {
  const int shown = ShownRows();
  verticalScrollBar()->setRange(0, std::max(0, Rows() - shown));
  verticalScrollBar()->setPageStep(shown);
  verticalScrollBar()->setSingleStep(1);
  const int width = Rows() > 0 ? row_.width() : 0;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(std::max(1, row_.height()));
  QAbstractItemView::updateGeometries();
  // The scroll bars shown or hidden for the new ranges now, as the stock view does, not only
  // once the scroll area's queued check comes round.
  setViewportMargins(viewportMargins());
}

int TStackList::horizontalOffset() const {
  return horizontalScrollBar()->value();
}

int TStackList::verticalOffset() const {
  return verticalScrollBar()->value() * row_.height();
}

QRect TStackList::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex()) return {};
  const qint64 top =
      static_cast<qint64>(index.row() - verticalScrollBar()->value()) * row_.height();
  if (top < INT_MIN / 2 || top > INT_MAX / 2) return {};  // far out of view
  return QRect(-horizontalOffset(), static_cast<int>(top), row_.width(), row_.height());
}

QModelIndex TStackList::indexAt(const QPoint& point) const {
  if (point.x() + horizontalOffset() >= row_.width() || point.y() < 0) return {};
  const qint64 row = verticalScrollBar()->value() + point.y() / std::max(1, row_.height());
  if (row >= Rows()) return {};
  return model()->index(static_cast<int>(row), 0, rootIndex());
}

void TStackList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int first = verticalScrollBar()->value();
  const int shown = ShownRows();
  switch (hint) {
    case PositionAtTop:
      verticalScrollBar()->setValue(row);
      break;
    case PositionAtBottom:
      verticalScrollBar()->setValue(row - shown + 1);
      break;
    case PositionAtCenter:
      verticalScrollBar()->setValue(row - shown / 2);
      break;
    case EnsureVisible:
      if (row < first) {
        verticalScrollBar()->setValue(row);
      } else if (row >= first + shown) {
        verticalScrollBar()->setValue(row - shown + 1);
      }
      break;
  }
  // As the stock list does: a row that starts left of the view is shown from its start.
  if (horizontalOffset() > 0) horizontalScrollBar()->setValue(0);
}

void TStackList::scrollContentsBy(int, int) {
  viewport()->update();
}

// The stock list names the row by the place its own layout gave it, which this list never makes
// (the event would name the list, and a screen reader would say nothing of the row): here a
// row's place is its number.
void TStackList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
  }
  QAbstractItemView::currentChanged(current, previous);
}

void TStackList::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
  if (QAccessible::isActive()) {
    for (const auto& [rows, type] : {std::pair(selected, QAccessible::SelectionAdd),
                                     std::pair(deselected, QAccessible::SelectionRemove)}) {
      const QModelIndex row = rows.indexes().value(0);
      if (!row.isValid()) continue;
      QAccessibleEvent event(this, type);
      event.setChild(row.row());
      QAccessible::updateAccessibility(&event);
    }
  }
  QAbstractItemView::selectionChanged(selected, deselected);
}

QModelIndex TStackList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = Rows();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  const int row = current.isValid() ? current.row() : -1;
  int next = row;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      next = row - 1;
      break;
    case MoveDown:
    case MoveNext:
      next = row + 1;
      break;
    case MovePageUp:
      next = row - ShownRows();
      break;
    case MovePageDown:
      next = row + ShownRows();
      break;
    case MoveHome:
      next = 0;
      break;
    case MoveEnd:
      next = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      return current;  // one column
  }
  if (row < 0) next = 0;
  return model()->index(std::clamp(next, 0, rows - 1), 0, rootIndex());
}

void TStackList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (selectionModel() == nullptr || Rows() == 0) return;
  const QRect shown = rect.normalized().intersected(
      QRect(-horizontalOffset(), 0, row_.width(), viewport()->height()));
  const int first = verticalScrollBar()->value();
  const int top = std::clamp(first + shown.top() / std::max(1, row_.height()), 0, Rows() - 1);
  const int bottom = std::clamp(first + shown.bottom() / std::max(1, row_.height()), 0, Rows() - 1);
  if (shown.isEmpty()) {
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  selectionModel()->select(
      QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, 0, rootIndex())),
      command);
}

QRegion TStackList::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    if (range.parent() != rootIndex()) continue;
    const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
    const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
    if (!top.isNull() || !bottom.isNull()) {
      region += QRect(-horizontalOffset(), top.isNull() ? 0 : top.top(), row_.width(),
                      (bottom.isNull() ? viewport()->height() : bottom.bottom()) -
                          (top.isNull() ? 0 : top.top()) + 1);
    }
  }
  return region;
}

QSize TStackList::viewportSizeHint() const {
  return QSize(row_.width(), row_.height() * std::min(Rows(), 32));
}

void TStackList::paintEvent(QPaintEvent* event) {
  // The rows the event touches, drawn by the delegate as the stock list draws them.
  QPainter painter(viewport());
  const int rows = Rows();
  if (rows == 0) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  const bool focus = hasFocus() && currentIndex().isValid();
  const QModelIndex current = currentIndex();
  const int height = std::max(1, row_.height());
  const int first = verticalScrollBar()->value() + std::max(0, event->rect().top()) / height;
  const int last =
      std::min(rows - 1, verticalScrollBar()->value() + event->rect().bottom() / height);
  const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
  const QModelIndex hovered = viewport()->underMouse() ? indexAt(mouse) : QModelIndex();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    option.state = state;
    if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
      option.state |= QStyle::State_Selected;
    }
    if (focus && index == current) option.state |= QStyle::State_HasFocus;
    option.state.setFlag(QStyle::State_MouseOver, index == hovered);
    if (isEnabled()) option.palette.setCurrentColorGroup(QPalette::Normal);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

}  // namespace zanvel::ui
