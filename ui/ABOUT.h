// The About box: name and version, the program icon, the credit and contact lines, and one
// remark that changes at every opening.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QLabel;

namespace zanvel::ui {

class TButton;

class TFAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 281;
  static constexpr int kClientHeight = 131;
  static constexpr int kRemarkCount = 41;

  // The remarks shown one per opening, in this order, and the two fixed lines.
  static const std::array<QString, kRemarkCount> kRemarks;
  static const QString kCreditLine;
  static const QString kContactLine;

  explicit TFAbout(QWidget* parent = nullptr);

  QLabel* Image1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* LMessage;  // its Tag is the number of the remark to show next
  QLabel* Label1;
  TButton* BOK;

  void FormShow();
  void BOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape does nothing, and the window manager's close request is refused: only "OK" closes
  // the box.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The one About box, created hidden at start-up and only hidden between openings.
extern TFAbout* FAbout;

}  // namespace zanvel::ui
