// A window with the input box and the stack list beside their stock counterparts, set up as
// the main window sets them up, for tests that read and drive both through the accessibility
// bus and a screen reader: the input box "ours" beside a QPlainTextEdit "stock", and the stack
// list "ours list" beside a QListView "stock list" over the same values, top first.
//   a11y_twin_window
#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QStyle>
#include <vector>

#include "platform/extended.h"
#include "ui/accessible.h"
#include "ui/controls.h"
#include "ui/memo.h"
#include "ui/stacklist.h"

using zanvel::ui::TMemo;
using zanvel::ui::TStackList;
using zanvel::ui::TStackListModel;

namespace {

template <typename Box>
Box* SetUpBox(Box* box, const char* name) {
  box->setAccessibleName(QString::fromLatin1(name));
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setTabChangesFocus(true);
  box->setContextMenuPolicy(Qt::NoContextMenu);
  box->setAttribute(Qt::WA_InputMethodEnabled, true);
  box->setFixedSize(331, 114);
  return box;
}

void SetUpList(QListView* list, const char* name) {
  list->setAccessibleName(QString::fromLatin1(name));
  list->setUniformItemSizes(true);
  list->setFixedWidth(129);
  list->setFocusPolicy(Qt::ClickFocus);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setTextElideMode(Qt::ElideNone);
  list->setContextMenuPolicy(Qt::NoContextMenu);
  zanvel::ui::KeepRowFocusWithTheList(list);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("a11y twin"));
  window.setFont(zanvel::ui::WindowFont());
  auto* layout = new QHBoxLayout(&window);

  auto* oursList = new TStackList(&window);
  auto* rows = new TStackListModel(&window);
  oursList->setModel(rows);
  SetUpList(oursList, "ours list");
  rows->SetRowFont(
      oursList->font(),
      oursList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, oursList) + 1,
      oursList->width() - 2 * oursList->frameWidth());
  rows->SetValues(std::vector<zanvel::Extended>{3, 2, 1});
  auto* stockList = new QListView(&window);
  stockList->setModel(new QStringListModel({"3", "2", "1"}, &window));
  SetUpList(stockList, "stock list");

  auto* ours = SetUpBox(new TMemo(&window), "ours");
  auto* stock = SetUpBox(new QPlainTextEdit(&window), "stock");
  stock->setLineWrapMode(QPlainTextEdit::NoWrap);
  for (QWidget* widget : {static_cast<QWidget*>(oursList), static_cast<QWidget*>(stockList),
                          static_cast<QWidget*>(ours), static_cast<QWidget*>(stock)}) {
    layout->addWidget(widget);
  }
  ours->setFocus();
  window.show();
  return application.exec();
}
