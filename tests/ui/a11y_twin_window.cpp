// A window with the input box and the stack list beside their stock counterparts, set up as
// the main window sets them up, for tests that read and drive both through the accessibility
// bus and a screen reader: the input box "ours" beside a QPlainTextEdit "stock", and the stack
// list "ours list" beside a QListView "stock list" over the same values, top first.
//   a11y_twin_window [--announce-input]
// With --announce-input each line read from standard input is announced to assistive
// technology as the main window announces its messages, so that a test can follow the
// screen reader's speech with a mark of its own.
#include <unistd.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QStringListModel>
#include <QStyle>
#include <string>
#include <vector>

#include "platform/extended.h"
#include "ui/accessible.h"
#include "ui/announce.h"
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

  std::string line;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  input.setEnabled(argc > 1 &&
                   QString::fromLocal8Bit(argv[1]) == QLatin1String("--announce-input"));
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char bytes[512];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) {
      input.setEnabled(false);
      return;
    }
    line.append(bytes, static_cast<std::size_t>(got));
    for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
      zanvel::ui::Announce(&window, QString::fromUtf8(line.data(), static_cast<qsizetype>(end)));
    }
  });
  return application.exec();
}
