// Renders the main window after a calculation into a PNG file: zanvel-screenshot FILE.
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "engine/messages.h"
#include "ui/ABOUT.h"
#include "ui/MAIN.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/memo.h"

using zanvel::ui::FAbout;
using zanvel::ui::FMain;

// Returns 2 for a wrong argument count, 1 when no picture was written and 0 once the PNG is saved.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zanvel-screenshot FILE.png\n", stderr);
    return 2;
  }
  zanvel::ui::TApplication application(argc, argv);
  application.Title = QString::fromUtf8(zanvel::kApplicationTitle.data(),
                                        qsizetype(zanvel::kApplicationTitle.size()));
  application.CreateForm(FMain);
  application.CreateForm(FAbout);
  FMain->show();
  FMain->MCalcText->setPlainText(QStringLiteral("{三つの数} 1 と 2 と 3 と\n4 と 5 を かける"));
  FMain->BCalc->click();
  const QString file = QString::fromLocal8Bit(argv[1]);
  // Stays 1 unless the save succeeds, so an event loop that ends before the timer fires also
  // counts as a failure.
  int status = 1;
  // The timer can fire only inside exec() below, which gives the window half a second of event
  // handling before the grab; the locals captured by reference outlive that loop.
  QTimer::singleShot(500, [&] {
    status = FMain->grab().save(file, "PNG") ? 0 : 1;
    application.Terminate();
  });
  application.exec();
  if (status != 0) std::fprintf(stderr, "zanvel-screenshot: cannot write %s\n", argv[1]);
  return status;
}
