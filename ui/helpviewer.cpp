// The help viewer.
#include "ui/helpviewer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/accessible.h"
#include "ui/announce.h"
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
  resize(Scaled(640), Scaled(480));

  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  // A caret that the arrow keys move, as in a document, besides the links that Tab walks.
  browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  ExposeAsDocument(browser_);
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

  connect(contentsButton_, &QPushButton::clicked, this, [this] { ShowAnchor(kContentsAnchor); });
  connect(backButton_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
  // A link that Tab selects is said with its text: the toolkit marks it with a selection that
  // it tells assistive technology nothing about.
  browser_->installEventFilter(this);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? kCaption : title);
    if (url.hasFragment()) ShowAnchor(url.fragment());
  });
}

// Escape closes the viewer, as it closes a box: as a key press that the text and the buttons
// leave to the viewer, not as a shortcut, which the toolkit takes before a screen reader hears
// the key (the screen reader would then take the return to the main window for a side effect
// of its own last command, and not say it).
void THelpViewer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool THelpViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      // Once the browser has moved to the next link.
      QTimer::singleShot(0, this, [this] { SayFocusedLink(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void THelpViewer::SayFocusedLink() {
  const QTextCursor selection = browser_->textCursor();
  if (!selection.hasSelection() || !browser_->hasFocus()) return;
  QTextCursor inside(browser_->document());
  inside.setPosition(selection.selectionStart() + 1);
  if (inside.charFormat().isAnchor() && !inside.charFormat().anchorHref().isEmpty()) {
    Announce(this, selection.selectedText() + QStringLiteral(" リンク"));
  }
}

void THelpViewer::ShowAnchor(const QString& name) {
  // The caret goes to the heading there, and the heading is said: what a followed link opened.
  for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      if (!fragment.fragment().charFormat().anchorNames().contains(name)) continue;
      browser_->setTextCursor(QTextCursor(block));
      if (isVisible()) Announce(this, block.text());
      break;
    }
  }
  browser_->scrollToAnchor(name);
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
