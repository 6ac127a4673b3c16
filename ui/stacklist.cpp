// The stack list's rows.
#include "ui/stacklist.h"

#include <QSize>
#include <climits>
#include <utility>

#include "platform/numtext.h"

namespace zanvel::ui {

void TStackListModel::SetValues(std::vector<Extended> values) {
  beginResetModel();
  values_ = std::move(values);
  formatted_ = 0;
  endResetModel();
}

void TStackListModel::Clear() {
  SetValues({});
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
      return QString::fromStdString(FloatToStr(values_[static_cast<std::size_t>(index.row())]));
    case Qt::AccessibleDescriptionRole:  // the position, counted from the top
      return QStringLiteral("%1 / %2").arg(index.row() + 1).arg(rowCount());
    case Qt::SizeHintRole:
      return QSize(0, kLineHeight);
    default:
      return {};
  }
}

}  // namespace zanvel::ui
