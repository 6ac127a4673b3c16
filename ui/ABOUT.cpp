// The About box.
#include "ui/ABOUT.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "ui/accessible.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/frame.h"

namespace zanvel::ui {

// Builds one fixed-size dialog whose widgets are created once, in the constructor, and refreshes
// its changing parts whenever the program shows it. The show event asks for the frame, centres the
// box and calls FormShow, which puts the next remark into LMessage and rebuilds the accessible
// description from the four text lines. The position in the remarks lives in LMessage's Tag, so
// the rotation goes on for as long as the object lives. The OK button ends the dialog through
// accept(), while Escape and close requests from the window system are swallowed.
TFAbout* FAbout = nullptr;

namespace {
// The project's contact address; the contact line is the only place that shows it.
const QString kContactAddress = QStringLiteral("zanvel@example.org");
}  // namespace

// Each remark is one line of at most 46 bytes in CP932, to fit the remark line.
const std::array<QString, TFAbout::kRemarkCount> TFAbout::kRemarks = {
    QStringLiteral("ご意見・ご感想をメールでお寄せください。"),
    QStringLiteral("不具合を見つけたらぜひ教えてください。"),
    QStringLiteral("新しい版は Zanvel のページで公開します。"),
    QStringLiteral("便利な使い方をメールで教えてください。"),
    QStringLiteral("「こんな言葉も使いたい」をお待ちしています。"),
    QStringLiteral("計算文の面白い例を募集しています。"),
    QStringLiteral("最新版はプロジェクトのページにあります。"),
    QStringLiteral("作り手はお茶と和菓子が好きです。"),
    QStringLiteral("休みの日は将棋を指しています。"),
    QStringLiteral("そろばんの玉をはじく音が好きです。"),
    QStringLiteral("好きな定数はもちろん円周率です。"),
    QStringLiteral("散歩をしながら計算文を考えています。"),
    QStringLiteral("猫と一緒に昼寝をするのが好きです。"),
    QStringLiteral("古い電卓を集めるのが趣味です。"),
    QStringLiteral("夜更かしはほどほどに。よい計算を。"),
    QStringLiteral("ご要望はメールで気軽にどうぞ。"),
    QStringLiteral("ヘルプの誤りを見つけたらお知らせください。"),
    QStringLiteral("言葉の一覧はヘルプにまとめてあります。"),
    QStringLiteral("更新のお知らせはページでご覧ください。"),
    QStringLiteral("作り手は詰将棋を解くのが日課です。"),
    QStringLiteral("好きな言葉は「御破算で願いましては」です。"),
    QStringLiteral("角度は ° を付ければ度で書けます。"),
    QStringLiteral("書き間違えても何度でも計算できます。"),
    QStringLiteral("いただいたメールは全部読んでいます。"),
    QStringLiteral("旅先で見かけた数字を計算しています。"),
    QStringLiteral("朝の一杯のお茶が元気のもとです。"),
    QStringLiteral("次の版ではもっと言葉を増やすつもりです。"),
    QStringLiteral("使ってみた感想をぜひお聞かせください。"),
    QStringLiteral("雨の日は家で数式を眺めています。"),
    QStringLiteral("日本語で計算する楽しさを広めたいです。"),
    QStringLiteral("いつも使っていただき感謝しています。"),
    QStringLiteral("百人一首を全部覚えるのが目標です。"),
    QStringLiteral("古い版をお使いなら更新をおすすめします。"),
    QStringLiteral("作り手は夏の花火大会が大好きです。"),
    QStringLiteral("ご質問にはできるだけお答えします。"),
    QStringLiteral("面白い計算文は友だちにも見せてください。"),
    QStringLiteral("好きな季節は秋、月見団子が楽しみです。"),
    QStringLiteral("次の版の予定もページに載せていきます。"),
    QStringLiteral("電車の中で計算文を作るのが楽しみです。"),
    QStringLiteral("メールの返事が遅れたらごめんなさい。"),
    QStringLiteral("では、よい計算を。またお会いしましょう。"),
};

const QString TFAbout::kCreditLine = QStringLiteral("Zanvel プロジェクト  C++ と Qt で作成");
// kContactAddress must stay defined above this line: statics of one source file are initialised in
// order of definition, and this one reads it.
const QString TFAbout::kContactLine = QStringLiteral("連絡先: ") + kContactAddress;

// CustomizeWindowHint drops the default title bar buttons, so that only the title asked for here
// remains.
TFAbout::TFAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  setFont(WindowFont());
  setFixedSize(Scaled(kClientWidth), Scaled(kClientHeight));
  setSizeGripEnabled(false);
  ShowFocusAlways(this);

  Image1 = new QLabel(this);
  Image1->setGeometry(Scaled(QRect(8, 8, 33, 33)));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The 32-pixel icon at the text's size.
  const QPixmap icon = ProgramIcon();
  // At a text scale of 2 a 32-pixel icon becomes 64 by 64; at 1 it is used as it is, without
  // resampling.
  Image1->setPixmap(TextScale() > 1 ? icon.scaled(icon.size() * TextScale()) : icon);
  Image1->setAccessibleName(QStringLiteral("Zanvel のアイコン"));
  Label2 = PlaceLabel(QStringLiteral("Zanvel for Win32  ver. 1.00"), 56, 8, this);
  Label3 = PlaceLabel(kCreditLine, 56, 29, this);
  LMessage = new QLabel(this);
  LMessage->setTextFormat(Qt::PlainText);
  LMessage->setGeometry(Scaled(QRect(0, 64, kClientWidth, 17)));
  LMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  SetTag(LMessage, 0);
  Label1 = PlaceLabel(kContactLine, 58, 80, this);
  // A screen reader reads the lines in the box's description, which FormShow keeps whole.
  for (QLabel* line : {Label2, Label3, LMessage, Label1})
    ExposeAsParagraph(line);
  BOK = new TButton(QStringLiteral("OK"), this);
  BOK->setGeometry(Scaled(QRect(103, 99, 75, 25)));
  BOK->setFocus();

  OnEvent(BOK, &QPushButton::clicked, this, &TFAbout::BOKClick);
}

void TFAbout::FormShow() {
  const int tag = Tag(LMessage);
  // The index is unchecked, so the Tag must stay within 0 to kRemarkCount - 1.
  LMessage->setText(kRemarks[static_cast<std::size_t>(tag)]);
  // Wraps after the last remark: 40 gives 41 % 41 = 0.
  SetTag(LMessage, (tag + 1) % kRemarkCount);
  // Every line of the box, read by a screen reader when the box opens.
  QStringList lines;
  for (const QLabel* line : {Label2, Label3, LMessage, Label1}) {
    const QString text = line->text();
    // A full stop separates the lines once they are joined: the credit line gains one, a remark
    // that ends in one keeps its own.
    lines << (text.endsWith(QStringLiteral("。")) ? text : text + QStringLiteral("。"));
  }
  setAccessibleDescription(lines.join(QChar(' ')));
}

void TFAbout::BOKClick() {
  accept();
}

void TFAbout::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; they must neither advance the remark nor move the box.
  if (!event->spontaneous()) {
    // A frame without border icons.
    RequestTitleOnlyFrame(this);
    // Centred on the screen, wherever the main window stands.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      QRect frame = frameGeometry();
      // move() places the corner of the frame, not of the client area, so the centring works on
      // the frame's rectangle.
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    FormShow();
    BOK->setFocus();
  }
  // Comes last because QDialog positions a dialog that has not been moved yet; the move above
  // keeps its own placement.
  QDialog::showEvent(event);
}

void TFAbout::keyPressEvent(QKeyEvent* event) {
  // QDialog would reject the dialog on Escape; other keys still reach it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFAbout::closeEvent(QCloseEvent* event) {
  // Only requests from the window system are refused; a close() called by the program goes
  // through.
  if (event->spontaneous()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace zanvel::ui
