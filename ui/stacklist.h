// The rows of the stack list: a snapshot of the stack's values, top first, each formatted only
// when the view asks for it, so that a stack of a million values lists at once.
#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <vector>

#include "engine/extended.h"

namespace zanvel::ui {

class TStackListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Height of one line of the list, in pixels.
  static constexpr int kLineHeight = 12;

  using QAbstractListModel::QAbstractListModel;

  // Replace the rows by the values, top first.
  void SetValues(std::vector<Extended> values);
  // Empty the list.
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // How many row texts have been formatted since the last change of the rows.
  std::size_t FormattedRows() const { return formatted_; }

 private:
  std::vector<Extended> values_;
  mutable std::size_t formatted_ = 0;
};

}  // namespace zanvel::ui
