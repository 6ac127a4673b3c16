// A small help viewer in place of the Windows Help viewer: a window that shows an HTML help
// file and opens it at its table of contents. It reports a file it cannot open in a box of its
// own, and the program carries on.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QPushButton;

namespace zanvel::ui {

class THelpViewer : public QWidget {
  Q_OBJECT

 public:
  // The anchor of the table of contents in a help file.
  static inline const QString kContentsAnchor = QStringLiteral("contents");
  // Caption of the viewer's window and of its own boxes.
  static inline const QString kCaption = QStringLiteral("ヘルプ");

  explicit THelpViewer(QWidget* parent = nullptr);

  // Show the help file at its table of contents. A missing or unreadable file is reported in
  // the viewer's box and false returned; the viewer then stays as it was.
  bool OpenAtContents(const QString& path);

  QTextBrowser* Browser() const { return browser_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Say the link that the keyboard has selected, if it is one.
  void SayFocusedLink();
  // Scroll to the anchor and put the caret at its start.
  void ShowAnchor(const QString& name);

  QTextBrowser* browser_;
  QPushButton* contentsButton_;
  QPushButton* backButton_;
};

}  // namespace zanvel::ui
