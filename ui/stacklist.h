// The rows of the stack list: a snapshot of the stack's values, top first, each formatted only
// when the view asks for it, so that a stack of a million values lists at once.
#pragma once

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QListView>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/extended.h"

namespace zanvel::ui {

class TStackListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Height of one line of the list, in pixels of the design (ui/controls.h scales them).
  static constexpr int kLineHeight = 12;

  using QAbstractListModel::QAbstractListModel;

  // How the view draws the rows: their font, the margin left and right of each text, and the
  // width of the view inside its frame. A row is then as wide as the widest text needs,
  // so that the view can scroll to the end of every value.
  void SetRowFont(const QFont& font, int textMargin, int visibleWidth);

  // Replace the rows by the values, top first.
  void SetValues(std::vector<Extended> values);
  // Empty the list.
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The value's text, also as the tooltip of a row that does not fit; every row is as wide as
  // the widest one.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  friend struct StackListTestHooks;  // tests/ui/stacklist_hooks.h

  int TextWidth(Extended value) const;
  int WholeWidth(std::uint64_t magnitude, bool negative) const;
  int WidestText() const;

  std::vector<Extended> values_;
  mutable std::size_t formatted_ = 0;  // row texts formatted since the rows last changed
  std::optional<QFontMetrics> metrics_;
  int textMargin_ = 0;
  int visibleWidth_ = 0;
  int digitWidth_ = 0;    // the widest of the ten digits
  int longestWidth_ = 0;  // the widest text any value can have
  int rowWidth_ = 0;
};

// The list that shows the rows: a QListView whose rows, all of one height in one column, are
// placed by arithmetic. The stock view lays out every row whenever the rows change (some 50 ns
// each, half a second for ten million values, all in one go); this one finds the rows that are
// shown, wherever they are, at once. Everything else (keys, selection, tooltips, assistive
// technology) is the stock view's.
class TStackList : public QListView {
  Q_OBJECT

 public:
  using QListView::QListView;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;

 protected:
  // Assistive technology hears of the current and the selected row by the row's number.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void paintEvent(QPaintEvent* event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  QSize viewportSizeHint() const override;

 private:
  int Rows() const;
  int ShownRows() const;                        // rows that fit whole
  QSize row_{0, TStackListModel::kLineHeight};  // every row's size, from the first row's hint
};

}  // namespace zanvel::ui
