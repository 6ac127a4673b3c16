// The help viewer.
#include "ui/helpviewer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/accessible.h"
#include "ui/boxes.h"
#include "ui/controls.h"

namespace zanvel::ui {

THelpViewer::THelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser_(new QTextBrowser(this)),
      // Buttons that Enter presses as well as Space: the viewer is no dialog with a default.
      contentsButton_(new TButton(QStringLiteral("目次"), this)),
      backButton_(new TButton(QStringLiteral("戻る"), this)) {
  setWindowTitle(kCaption);
  // The viewer is a window of its own; closing it never ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  ShowFocusAlways(this);
  resize(640, 480);

  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  backButton_->setEnabled(false);
  browser_->setAccessibleName(QStringLiteral("ヘルプ本文"));
  browser_->setAccessibleDescription(
      QStringLiteral("Tab でリンクへ移り、Enter でリンク先を開きます。"));
  contentsButton_->setAccessibleDescription(QStringLiteral("目次へ移ります。"));
  backButton_->setAccessibleDescription(QStringLiteral("前に見ていた所へ戻ります。"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contentsButton_);
  buttons->addWidget(backButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);

  connect(contentsButton_, &QPushButton::clicked, this,
          [this] { browser_->scrollToAnchor(kContentsAnchor); });
  connect(backButton_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? kCaption : title);
  });
}

bool THelpViewer::OpenAtContents(const QString& path) {
  const QFileInfo info(path);
  QFile file(path);
  if (path.isEmpty() || !info.exists()) {
    ShowBox({BoxKind::Viewer, kCaption,
             QStringLiteral("ヘルプ ファイル \"%1\" が見つかりません。").arg(path)});
    return false;
  }
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    ShowBox({BoxKind::Viewer, kCaption,
             QStringLiteral("ヘルプ ファイル \"%1\" を読み込めません。").arg(path)});
    return false;
  }
  file.close();

  QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  url.setFragment(kContentsAnchor);
  browser_->setSource(url, QTextDocument::HtmlResource);
  browser_->clearHistory();
  show();
  raise();
  activateWindow();
  return true;
}

}  // namespace zanvel::ui
