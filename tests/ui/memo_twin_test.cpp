// The input box beside the stock plain-text box: the same editing scenarios played on both, in
// one real X session with a window manager, the mouse through the X server itself (XTest, by
// xdotool), the input method's rows also through the real Fcitx 5 and Mozc (the function
// inputMethod, run by tests/ui/with-fcitx.sh), and after every step the text, the caret, the
// selection, what the screen shows selected, the scroll position, the X selection and the
// clipboard, and what the input method was last told of the caret, compared. A difference is a
// fault of the input box unless the table of chosen differences below names it with its reason.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "tests/ui/uitest.h"
#include "ui/boxreadingaid.h"
#include "ui/memo.h"

using zanvel::ui::TBoxReadingAid;
using zanvel::ui::TMemo;

namespace {

// The scenarios' box: the main window's input box as the window sets it up.
constexpr QSize kBoxSize(331, 114);
const QColor kHighlight(32, 96, 200);

// Differences chosen, with the reason a user would accept: the row's name, the step (from 1)
// and what our box selects instead there.
struct Chosen {
  const char* row;
  std::size_t step;
  const char* oursSelects;
  const char* reason;
};
const Chosen kChosen[] = {
    {"double-click on a number", 1, "123.45e6",
     "a number as the calculator reads it is one word: its decimal point and exponent do not "
     "cut it in three"},
    {"undo typing over a selection", 3, "3 と",
     "undone, the text that came back is selected, so that it shows what the undo changed (the "
     "stock box leaves only the caret after it)"},
    {"dragging a selection out of the box", 4, "たす",
     "the same: undone, the text dragged away comes back selected"},
};

// Left out of the comparison on purpose: where lines are drawn up and down. The stock box makes
// a line 12 or 14 pixels tall here, by the script the line begins with; ours gives every line
// the height of the font with its Japanese fallback, so that a million lines scroll by line and
// a line does not jump as it is typed. The rows that page use lines both lay out alike.

// Faults still to mend: the row's name and what differs.
struct Fault {
  const char* row;
  const char* what;
};
// None now: a fault found by a new row goes here until it is mended.
const std::vector<Fault> kFaults = {};

// One of the two boxes, seen the same way.
class Box {
 public:
  virtual ~Box() = default;
  virtual QAbstractScrollArea* Widget() const = 0;
  virtual QString Text() const = 0;
  virtual qsizetype Cursor() const = 0;
  virtual qsizetype Anchor() const = 0;
  // The caret's rectangle were it at a position, in the viewport's coordinates.
  virtual QRect CaretAt(qsizetype position) const = 0;
  virtual QRect Caret() const = 0;
};

class Ours : public Box {
 public:
  explicit Ours(QWidget* parent) : memo_(new TMemo(parent)) {
    // The reading aid's colours, as in the window.
    new TBoxReadingAid(memo_, parent);
  }
  QAbstractScrollArea* Widget() const override { return memo_; }
  QString Text() const override { return memo_->toPlainText(); }
  qsizetype Cursor() const override { return memo_->cursorPosition(); }
  qsizetype Anchor() const override { return memo_->anchorPosition(); }
  QRect CaretAt(qsizetype position) const override {
    const QRect rect = memo_->characterRect(position);
    return QRect(rect.left(), rect.top(), 1, rect.height());
  }
  QRect Caret() const override { return memo_->cursorRect(); }

 private:
  TMemo* memo_;
};

class Stock : public Box {
 public:
  explicit Stock(QWidget* parent) : edit_(new QPlainTextEdit(parent)) {
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  QAbstractScrollArea* Widget() const override { return edit_; }
  QString Text() const override { return edit_->toPlainText(); }
  qsizetype Cursor() const override { return edit_->textCursor().position(); }
  qsizetype Anchor() const override { return edit_->textCursor().anchor(); }
  QRect CaretAt(qsizetype position) const override {
    QTextCursor cursor(edit_->document());
    cursor.setPosition(static_cast<int>(position));
    return edit_->cursorRect(cursor);
  }
  QRect Caret() const override { return edit_->cursorRect(); }

 private:
  QPlainTextEdit* edit_;
};

// What is compared after every step.
struct State {
  QString text;
  qsizetype cursor = 0, anchor = 0;
  QString drawnSelected;  // ranges of positions the screen shows selected
  int vertical = 0, horizontal = 0;
  QString primary, clipboard;
  int caretX = 0;
  bool toldWhereTheCaretIs = false;  // the input method's last news of the caret is true
  bool caretInView = false;
  QString selected;
  QString elsewhere;   // the text of a line edit beside the box, where a drag may drop
  QString accessible;  // the text, caret and selection a screen reader reads
};

// What the input method was last told of the caret: its rectangle as the input method reads
// it, each time the focused widget tells it that the rectangle moved.
class ImWatch : public QObject {
 public:
  ImWatch() {
    connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, this,
            [this] { told = QGuiApplication::inputMethod()->cursorRectangle(); });
  }
  QRectF told;
};

QString Ranges(const std::vector<qsizetype>& positions) {
  QStringList parts;
  for (std::size_t i = 0; i < positions.size();) {
    std::size_t j = i;
    while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1)
      ++j;
    parts << QStringLiteral("%1-%2").arg(positions[i]).arg(positions[j] + 1);
    i = j + 1;
  }
  return parts.join(u',');
}

// The positions whose characters the screen shows on the selection's colour: the viewport as
// the X server holds it, so that a selection the box did not draw again is not seen.
QString DrawnSelected(const Box& box) {
  QWidget* viewport = box.Widget()->viewport();
  const QPoint origin = viewport->mapTo(viewport->window(), QPoint(0, 0));
  const QImage shown = viewport->screen()
                           ->grabWindow(viewport->window()->winId(), origin.x(), origin.y(),
                                        viewport->width(), viewport->height())
                           .toImage();
  const auto isHighlight = [&](int x, int y) {
    if (!shown.rect().contains(x, y)) return false;
    const QColor c = shown.pixelColor(x, y);
    return std::abs(c.red() - kHighlight.red()) < 12 &&
           std::abs(c.green() - kHighlight.green()) < 12 &&
           std::abs(c.blue() - kHighlight.blue()) < 12;
  };
  const auto covered = [&](int left, int right, int top, int bottom) {
    int count = 0, all = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        ++all;
        if (isHighlight(x, y)) ++count;
      }
    }
    return all > 0 && count * 10 >= all * 2;
  };
  const QString text = box.Text();
  std::vector<qsizetype> selected;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype position = 0;
  while (position < text.size()) {
    clusters.setPosition(position);
    qsizetype next = text[position] == u'\n' ? position + 1 : clusters.toNextBoundary();
    if (next <= position) next = position + 1;
    const QRect at = box.CaretAt(position);
    if (at.bottom() >= 0 && at.top() < viewport->height()) {
      const int top = at.top(), bottom = at.bottom() + 1;
      bool on = false;
      if (text[position] == u'\n') {
        on = covered(at.left() + 1, at.left() + 3, top, bottom);  // a selected line break
      } else {
        const QRect after = box.CaretAt(next);
        if (after.top() == at.top() && after.left() > at.left() + 1)
          on = covered(at.left() + 1, after.left() - 1, top, bottom);
      }
      if (on) {
        for (qsizetype p = position; p < next; ++p)
          selected.push_back(p);
      }
    }
    position = next;
  }
  return Ranges(selected);
}

QString Describe(const State& s) {
  return QStringLiteral(
             "text \"%1\", caret %2, anchor %3, drawn selected [%4], scrolled %5 lines and %6 px, "
             "PRIMARY \"%7\", CLIPBOARD \"%8\", caret x %9, input method told %10, caret in view "
             "%11")
             .arg(s.text.size() > 40 ? s.text.left(40) + QStringLiteral("…") : s.text)
             .arg(s.cursor)
             .arg(s.anchor)
             .arg(s.drawnSelected)
             .arg(s.vertical)
             .arg(s.horizontal)
             .arg(s.primary, s.clipboard)
             .arg(s.caretX)
             .arg(s.toldWhereTheCaretIs ? "yes" : "no", s.caretInView ? "yes" : "no") +
         QStringLiteral(", beside \"%1\", accessible %2").arg(s.elsewhere, s.accessible);
}

// What differs between our box's state and the stock box's; empty when nothing does.
QString Difference(const State& ours, const State& stock) {
  QStringList what;
  if (ours.text != stock.text) what << "text";
  if (ours.cursor != stock.cursor) what << "caret";
  if (ours.anchor != stock.anchor) what << "anchor";
  if (ours.drawnSelected != stock.drawnSelected) what << "drawn selection";
  if (ours.vertical != stock.vertical) what << "vertical scroll";
  if (std::abs(ours.horizontal - stock.horizontal) > 4) what << "horizontal scroll";
  if (ours.primary != stock.primary) what << "PRIMARY";
  if (ours.clipboard != stock.clipboard) what << "CLIPBOARD";
  if (std::abs(ours.caretX - stock.caretX) > 2) what << "caret's place";
  if (ours.toldWhereTheCaretIs != stock.toldWhereTheCaretIs) what << "input method told";
  if (ours.caretInView != stock.caretInView) what << "caret in view";
  if (ours.elsewhere != stock.elsewhere) what << "the line edit beside";
  if (ours.accessible != stock.accessible) what << "accessible text";
  return what.join(QStringLiteral(", "));
}

QString Lines(const QString& pattern, int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i)
    lines << pattern.arg(i);
  return lines.join(u'\n');
}

}  // namespace

class MemoTwinTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QWidget> window_;
  QLineEdit* beside_ = nullptr;
  std::unique_ptr<ImWatch> im_;
  // Where the stock box's steps put the pointer: our box gets the same points.
  std::vector<QPoint> points_;
  std::size_t pointIndex_ = 0;
  int releases_ = 0;
  bool recordPoints_ = false;
  int run_ = 0;
  int lastPointerRun_ = -1;
  QElapsedTimer lastPointer_;
  QPoint lastPointerAt_{-1000, -1000};

  class ReleaseCounter : public QObject {
   public:
    explicit ReleaseCounter(int* count) : count_(count) {}

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Wheel ||
          event->type() == QEvent::Drop)
        ++*count_;
      return false;
    }

   private:
    int* count_;
  };

  static void SetUp(QAbstractScrollArea* widget) {
    widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget->setFont(QApplication::font());
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Highlight, kHighlight);
      palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    widget->setPalette(palette);
    widget->resize(kBoxSize);
    if (auto* memo = qobject_cast<TMemo*>(widget)) memo->setTabChangesFocus(true);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->setTabChangesFocus(true);
  }

  State StateOf(const Box& box) const {
    State s;
    s.text = box.Text();
    s.cursor = box.Cursor();
    s.anchor = box.Anchor();
    s.drawnSelected = DrawnSelected(box);
    s.vertical = box.Widget()->verticalScrollBar()->value();
    s.horizontal = box.Widget()->horizontalScrollBar()->value();
    QClipboard* clipboard = QGuiApplication::clipboard();
    s.primary = clipboard->text(QClipboard::Selection);
    s.clipboard = clipboard->text(QClipboard::Clipboard);
    s.caretX = box.Caret().left();
    const QRectF actual = QGuiApplication::inputMethod()->cursorRectangle();
    s.toldWhereTheCaretIs =
        (im_->told.toRect().topLeft() - actual.toRect().topLeft()).manhattanLength() <= 1;
    const QWidget* viewport = box.Widget()->viewport();
    const QRect shown(viewport->mapTo(viewport->window(), QPoint(0, 0)), viewport->size());
    s.caretInView = shown.contains(actual.toRect().center());
    s.elsewhere = beside_->text();
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box.Widget())) {
      QAccessibleTextInterface* text = accessible->textInterface();
      int start = -1, end = -1;
      if (text->selectionCount() > 0) text->selection(0, &start, &end);
      s.accessible = QStringLiteral("\"%1\" caret %2 selection [%3, %4)")
                         .arg(text->text(0, text->characterCount()))
                         .arg(text->cursorPosition())
                         .arg(start)
                         .arg(end);
    }
    return s;
  }

  // The pointer at a point of the viewport, through the X server.
  void Pointer(const Box& box, const QString& actions, const std::vector<QPoint>& points,
               int events) {
    QStringList args;
    int next = 0;
    std::vector<QPoint> globals;
    for (const QString& word : actions.split(u' ', Qt::SkipEmptyParts)) {
      if (word == QLatin1String("P")) {
        globals.push_back(box.Widget()->viewport()->mapToGlobal(points[next++]));
        args << QString::number(globals.back().x()) << QString::number(globals.back().y());
      } else {
        args << word;
      }
    }
    // A click of the other box's run, at the same point, or of this run a few pixels away,
    // must not make this one a double click: whether it did would hang on how fast the steps
    // followed each other, which differs between the runs on a busy machine.
    const int near = QGuiApplication::styleHints()->mouseDoubleClickDistance() * 2;
    const bool nearLast =
        !globals.empty() && (globals.front() - lastPointerAt_).manhattanLength() <= near;
    if (lastPointerRun_ != run_ || nearLast) {
      const qint64 left = QApplication::doubleClickInterval() + 100 - lastPointer_.elapsed();
      if (lastPointer_.isValid() && left > 0) QTest::qWait(static_cast<int>(left));
    }
    const int before = releases_;
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    ZANVEL_WAIT("xdotool to end", xdotool.state() == QProcess::NotRunning);
    QCOMPARE(xdotool.exitCode(), 0);
    ZANVEL_WAIT("the pointer's events", releases_ >= before + events);
    lastPointer_.start();
    lastPointerRun_ = run_;
    if (!globals.empty()) lastPointerAt_ = globals.back();
  }

  // A point named by the stock box's geometry: "@P" the left part of the character at P,
  // "@P>" its right part, "@end"; "+dx,+dy" moves it; "#beside" the line edit beside the box.
  QPoint PointOf(const Box& box, const QString& where) {
    if (where == QLatin1String("#beside")) {
      if (!recordPoints_) return points_.at(pointIndex_++);
      const QPoint point =
          box.Widget()->viewport()->mapFrom(window_.get(), beside_->geometry().center());
      points_.push_back(point);
      return point;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^@(\\d+|end)(>?)(?:([+-]\\d+),([+-]\\d+))?$"));
    const QRegularExpressionMatch m = pattern.match(where);
    if (!m.hasMatch()) qFatal("bad point %s", qPrintable(where));
    if (!recordPoints_) return points_.at(pointIndex_++);
    const QString text = box.Text();
    const qsizetype position =
        m.captured(1) == QLatin1String("end") ? text.size() : m.captured(1).toLongLong();
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(position);
    const qsizetype next = position < text.size() ? clusters.toNextBoundary() : position;
    const QRect at = box.CaretAt(position);
    const QRect after = box.CaretAt(next);
    const int width = std::max(0, after.left() - at.left());
    QPoint point(
        m.captured(2).isEmpty() ? at.left() + std::max(1, width / 4) : at.left() + width * 3 / 4,
        at.center().y());
    if (!m.captured(3).isEmpty()) point += QPoint(m.captured(3).toInt(), m.captured(4).toInt());
    points_.push_back(point);
    return point;
  }

  void Play(Box& box, const QString& step) {
    QWidget* widget = box.Widget();
    const qsizetype space = step.indexOf(u' ');
    const QString verb = space < 0 ? step : step.left(space);
    const QString rest = space < 0 ? QString() : step.mid(space + 1);
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    if (verb == QLatin1String("key")) {
      // "key Ctrl+Right*3": a key, as often as asked.
      const qsizetype star = rest.lastIndexOf(u'*');
      const int times = star > 0 ? rest.mid(star + 1).toInt() : 1;
      const QKeyCombination combination =
          QKeySequence::fromString(rest.left(star > 0 ? star : rest.size()))[0];
      for (int i = 0; i < times; ++i)
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
    } else if (verb == QLatin1String("type")) {
      // Characters as a keyboard gives them, each its own key.
      for (const QChar c : rest) {
        if (c == u'_') {
          QTest::keyClick(widget, Qt::Key_Space, Qt::NoModifier);
          continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
      }
    } else if (verb == QLatin1String("preedit")) {
      // "preedit あい|1": the input method's text, its cursor after the "|" count.
      const QStringList parts = rest.split(u'|');
      const QString text = parts[0];
      const int cursor = parts.size() > 1 ? parts[1].toInt() : static_cast<int>(text.size());
      QTextCharFormat underline;
      underline.setFontUnderline(true);
      QInputMethodEvent preedit(
          text, {{QInputMethodEvent::TextFormat, 0, static_cast<int>(text.size()), underline},
                 {QInputMethodEvent::Cursor, cursor, 1, {}}});
      QApplication::sendEvent(widget, &preedit);
    } else if (verb == QLatin1String("commit")) {
      QInputMethodEvent commit;
      commit.setCommitString(rest);
      QApplication::sendEvent(widget, &commit);
    } else if (verb == QLatin1String("im")) {
      // Keys through the X server to the input method, one at a time as it takes them; then
      // until what the box shows settles.
      QProcess xdotool;
      xdotool.start(QStringLiteral("xdotool"),
                    QStringList{"key", "--delay", "80"} + rest.split(u' ', Qt::SkipEmptyParts));
      ZANVEL_WAIT("xdotool to end", xdotool.state() == QProcess::NotRunning);
      QCOMPARE(xdotool.exitCode(), 0);
      QTest::qWait(200);
      State before = StateOf(box);
      for (int i = 0; i < 25; ++i) {
        QTest::qWait(200);
        const State after = StateOf(box);
        if (Difference(before, after).isEmpty() && before.drawnSelected == after.drawnSelected)
          break;
        before = after;
      }
    } else if (verb == QLatin1String("clipboard")) {
      QGuiApplication::clipboard()->setText(rest);
    } else if (verb == QLatin1String("primary")) {
      QGuiApplication::clipboard()->setText(rest, QClipboard::Selection);
    } else if (verb == QLatin1String("click") || verb == QLatin1String("shift-click") ||
               verb == QLatin1String("middle-click")) {
      const std::vector<QPoint> points{PointOf(box, words[0])};
      const QString button = verb == QLatin1String("middle-click") ? "2" : "1";
      const QString shift = verb == QLatin1String("shift-click") ? "keydown shift " : "";
      const QString unshift = shift.isEmpty() ? "" : " keyup shift";
      Pointer(box, "mousemove P " + shift + "click " + button + unshift, points, 1);
    } else if (verb == QLatin1String("double-click") || verb == QLatin1String("triple-click")) {
      const std::vector<QPoint> points{PointOf(box, words[0])};
      const int clicks = verb == QLatin1String("double-click") ? 2 : 3;
      Pointer(box, QStringLiteral("mousemove P click --repeat %1 --delay 40 1").arg(clicks), points,
              clicks);
    } else if (verb == QLatin1String("drag") || verb == QLatin1String("double-drag") ||
               verb == QLatin1String("triple-drag")) {
      // "drag @A @B": pressed at A, moved to B in steps, released there.
      const QPoint from = PointOf(box, words[0]);
      const QPoint to = PointOf(box, words[1]);
      QString clicks;
      int events = 1;
      if (verb != QLatin1String("drag")) {
        const int before = verb == QLatin1String("double-drag") ? 1 : 2;
        clicks = QStringLiteral("click --repeat %1 --delay 40 1 sleep 0.04 ").arg(before);
        events += before;
      }
      std::vector<QPoint> points{from};
      QString moves;
      for (int i = 1; i <= 4; ++i) {
        points.push_back(from + (to - from) * i / 4);
        moves += QStringLiteral("sleep 0.05 mousemove P ");
      }
      Pointer(box, "mousemove P " + clicks + "mousedown 1 " + moves + "sleep 0.05 mouseup 1",
              points, events);
    } else if (verb == QLatin1String("wheel")) {
      // "wheel 2": two notches down; "wheel -2" up.
      const int notches = rest.toInt();
      const std::vector<QPoint> points{QPoint(kBoxSize.width() / 3, kBoxSize.height() / 3)};
      Pointer(box,
              QStringLiteral("mousemove P click --repeat %1 --delay 30 %2")
                  .arg(std::abs(notches))
                  .arg(notches > 0 ? 5 : 4),
              points, std::abs(notches));
    } else {
      qFatal("unknown step %s", qPrintable(step));
    }
  }

  // The whole scenario on one box: its state after each step.
  std::vector<State> Run(Box& box, const QString& text, const QStringList& steps) {
    QAbstractScrollArea* widget = box.Widget();
    ++run_;
    SetUp(box.Widget());
    widget->move(10, 10);
    widget->show();
    ReleaseCounter counter(&releases_);
    widget->viewport()->installEventFilter(&counter);
    beside_->installEventFilter(&counter);  // a drop out of the box
    if (auto* memo = qobject_cast<TMemo*>(widget)) memo->setPlainText(text);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->setPlainText(text);
    beside_->setText(QStringLiteral("beside"));
    QGuiApplication::clipboard()->setText(QStringLiteral("(clipboard)"));
    QGuiApplication::clipboard()->setText(QStringLiteral("(primary)"), QClipboard::Selection);
    widget->setFocus();
    std::vector<State> states;
    if (!zanvel::test::WaitFor([&] { return widget->hasFocus(); })) {
      qWarning("the box did not get the focus");
      return states;
    }
    QTest::qWait(40);
    if (qgetenv("QT_IM_MODULE") == "fcitx") {
      // The input method on for this box, as the window opens it for its input box, once
      // Fcitx has given the box's input context the focus.
      const auto state = [] {
        QProcess remote;
        remote.start(QStringLiteral("fcitx5-remote"), QStringList{});
        remote.waitForFinished(10000);
        return QString::fromLatin1(remote.readAllStandardOutput()).trimmed();
      };
      if (!zanvel::test::WaitFor([&] {
            QProcess::execute(QStringLiteral("fcitx5-remote"), {QStringLiteral("-o")});
            QTest::qWait(100);
            return state() == QLatin1String("2");
          })) {
        qWarning("the input method is not on: %s", qPrintable(state()));
        return states;
      }
    }
    for (const QString& step : steps) {
      Play(box, step);
      if (QTest::currentTestFailed()) return states;
      QTest::qWait(40);  // drawn, and the drawing on the X server
      states.push_back(StateOf(box));
    }
    widget->viewport()->removeEventFilter(&counter);
    beside_->removeEventFilter(&counter);
    return states;
  }

 private slots:
  void initTestCase() {
    window_ = std::make_unique<QWidget>();
    window_->resize(kBoxSize + QSize(20, 60));
    beside_ = new QLineEdit(window_.get());
    beside_->setGeometry(10, kBoxSize.height() + 20, 200, 28);
    window_->show();
    window_->activateWindow();
    ZANVEL_WAIT_ACTIVE("the window to be active", window_.get());
    im_ = std::make_unique<ImWatch>();
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
  }
  void cleanupTestCase() {
    im_.reset();
    window_.reset();
  }

  // What a screen reader reads at every offset, by character, word and line.
  void accessibleText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("spaced words") << QStringLiteral("3 と 4 を たす");
    QTest::newRow("kanji, katakana and punctuation")
        << QStringLiteral("平方根スタック、1.5 (2+3)「たす」。");
    QTest::newRow("lines") << QStringLiteral("1 と 2\nを たす\n\n3");
    QTest::newRow("combining marks and emoji")
        << QString::fromUtf8("か\u3099と e\u0301x \U0001F600と\U0001F44D\U0001F3FD");
    QTest::newRow("full-width and half-width") << QStringLiteral("ｶﾞｷﾞ ３　と　４ ＡＢＣ");
  }
  void accessibleText() {
    QFETCH(QString, text);
    TMemo ours(window_.get());
    QPlainTextEdit stock(window_.get());
    ours.setPlainText(text);
    stock.setPlainText(text);
    QAccessibleTextInterface* oursText =
        QAccessible::queryAccessibleInterface(&ours)->textInterface();
    QAccessibleTextInterface* stockText =
        QAccessible::queryAccessibleInterface(&stock)->textInterface();
    QVERIFY(oursText != nullptr && stockText != nullptr);
    QCOMPARE(oursText->characterCount(), stockText->characterCount());
    const std::pair<QAccessible::TextBoundaryType, const char*> boundaries[] = {
        {QAccessible::CharBoundary, "character"},
        {QAccessible::WordBoundary, "word"},
        {QAccessible::LineBoundary, "line"}};
    QStringList differences;
    for (int offset = 0; offset <= text.size(); ++offset) {
      for (const auto& [boundary, name] : boundaries) {
        int oursStart = -1, oursEnd = -1, stockStart = -1, stockEnd = -1;
        const QString oursAt = oursText->textAtOffset(offset, boundary, &oursStart, &oursEnd);
        const QString stockAt = stockText->textAtOffset(offset, boundary, &stockStart, &stockEnd);
        if (oursAt != stockAt || oursStart != stockStart || oursEnd != stockEnd) {
          differences << QStringLiteral("%1 at %2: ours \"%3\" [%4, %5), stock \"%6\" [%7, %8)")
                             .arg(QLatin1String(name))
                             .arg(offset)
                             .arg(oursAt)
                             .arg(oursStart)
                             .arg(oursEnd)
                             .arg(stockAt)
                             .arg(stockStart)
                             .arg(stockEnd);
        }
      }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
  }

  void twin_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    const QString sentence = QStringLiteral("3 と 4 を たす");
    const QString marks = QString::fromUtf8("か\u3099と e\u0301x");
    const QString emoji =
        QString::fromUtf8("\U0001F600と\U0001F44D\U0001F3FD\U0001F1EF\U0001F1F5x");
    const QString widths = QStringLiteral("ｶﾞｷﾞ ３　と　４ ＡＢＣ");
    const QString lines = QStringLiteral("1 と 2\nを たす\n3");
    const QString many = Lines(QStringLiteral("%1 と 1 を たす"), 40);
    // Lines the stock box lays out as tall as ours (see kChosen).
    const QString tall = Lines(QStringLiteral("%1 to 1 wo tasu"), 40);

    // Selecting everything.
    QTest::newRow("Ctrl+A after typing") << "" << QStringList{"type 3_と_4", "key Ctrl+A"};
    QTest::newRow("Ctrl+A after a paste")
        << "" << QStringList{"clipboard 1 と 2\nを たす", "key Ctrl+V", "key Ctrl+A"};
    QTest::newRow("Ctrl+A at the start") << lines << QStringList{"key Ctrl+A", "key Right"};

    // Characters: combining marks, emoji, widths.
    QTest::newRow("Right and Left over combining marks")
        << marks << QStringList{"key Right*2", "key Right*3", "key Shift+Left*2", "key Left"};
    QTest::newRow("clicks on combining marks")
        << marks << QStringList{"click @0>", "click @3", "click @4>", "click @5", "click @end"};
    QTest::newRow("Backspace and Delete over combining marks")
        << marks << QStringList{"key End", "key Backspace", "key Home", "key Delete"};
    QTest::newRow("arrows over emoji") << emoji
                                       << QStringList{"key Right*3", "key Shift+Right*2", "key End",
                                                      "key Left*2", "key Backspace"};
    QTest::newRow("clicks on emoji") << emoji << QStringList{"click @2>", "click @5", "click @7>"};
    QTest::newRow("half-width and full-width forms")
        << widths << QStringList{"key Right*3", "key Shift+End", "click @6>", "key Ctrl+Right*3"};

    // Words.
    QTest::newRow("Ctrl+Right over spaced words")
        << sentence
        << QStringList{"key Ctrl+Right*1", "key Ctrl+Right*1", "key Ctrl+Right*1",
                       "key Ctrl+Right*1", "key Ctrl+Right*1"};
    QTest::newRow("Ctrl+Left over spaced words")
        << sentence << QStringList{"key End",       "key Ctrl+Left", "key Ctrl+Left",
                                   "key Ctrl+Left", "key Ctrl+Left", "key Ctrl+Left"};
    QTest::newRow("Ctrl+Right over kanji, katakana and punctuation")
        << QStringLiteral("平方根スタック、1.5 (2+3)「たす」。")
        << QStringList{"key Ctrl+Right",     "key Ctrl+Right", "key Ctrl+Right",
                       "key Ctrl+Right",     "key Ctrl+Right", "key Ctrl+Shift+Right",
                       "key Ctrl+Shift+Left"};
    QTest::newRow("Ctrl+Backspace after words")
        << QStringLiteral("たす ひく かける")
        << QStringList{"key Ctrl+End", "key Ctrl+Backspace", "key Ctrl+Backspace"};
    QTest::newRow("Ctrl+Backspace after a degree sign")
        << QStringLiteral("30 ° の 正弦")
        << QStringList{"key Ctrl+End", "key Ctrl+Backspace", "key Ctrl+Backspace",
                       "key Ctrl+Backspace"};
    QTest::newRow("Ctrl+Delete before words")
        << QStringLiteral("たす ひく かける") << QStringList{"key Ctrl+Delete", "key Ctrl+Delete"};
    QTest::newRow("double-click on a word") << sentence << QStringList{"double-click @8>"};
    QTest::newRow("double-click on a single kana") << sentence << QStringList{"double-click @2"};
    QTest::newRow("double-click on kanji")
        << QStringLiteral("平方根 を 求める") << QStringList{"double-click @1"};
    QTest::newRow("double-click on a number")
        << QStringLiteral("123.45e6 を 2 で わる") << QStringList{"double-click @1"};

    // The mouse.
    QTest::newRow("click and Shift+click")
        << lines << QStringList{"click @2", "shift-click @9", "shift-click @1"};
    QTest::newRow("drag selects") << lines << QStringList{"drag @1 @9"};
    QTest::newRow("dragging a selection moves it")
        << sentence << QStringList{"key Shift+Right*2", "drag @0> @8>"};
    QTest::newRow("dragging a selection back, then undo")
        << sentence << QStringList{"key End", "key Shift+Left*3", "drag @8 @2", "key Ctrl+Z"};
    QTest::newRow("dragging a selection out of the box")
        << sentence << QStringList{"key End", "key Shift+Left*2", "drag @8 #beside", "key Ctrl+Z"};
    QTest::newRow("a click on the selection")
        << sentence << QStringList{"key Shift+Right*4", "click @2>"};
    QTest::newRow("drag after a double-click extends by words")
        << QStringLiteral("12 たす 34 ひく 5") << QStringList{"double-drag @1 @9"};
    QTest::newRow("drag after a triple-click extends by lines")
        << lines << QStringList{"triple-drag @1 @9"};
    QTest::newRow("triple-click") << lines << QStringList{"triple-click @9", "triple-click @11"};
    QTest::newRow("click below the last line")
        << lines << QStringList{"click @2+0,+60", "click @9+0,+60"};
    QTest::newRow("wheel") << many << QStringList{"wheel 2", "wheel -1", "key Right"};

    // Keys that move by lines and pages.
    QTest::newRow("Shift+Down on the last line")
        << QStringLiteral("1 と\n2 を") << QStringList{"key Down", "key Shift+Down", "key Down"};
    QTest::newRow("Shift+Up on the first line")
        << QStringLiteral("1 と\n2 を") << QStringList{"key Right", "key Shift+Up", "key Up"};
    QTest::newRow("PageDown and PageUp")
        << tall << QStringList{"key PgDown", "key PgDown", "key Shift+PgUp", "key PgUp"};
    QTest::newRow("page keys from the fourth line, to the end and back")
        << tall << QStringList{"key Down*3", "key PgDown",     "key PgDown*5", "key PgUp*2",
                               "key Up",     "key Shift+PgUp", "key PgUp*3"};
    QTest::newRow("keys that keep the caret still bring it into view")
        << many
        << QStringList{"wheel 3", "key Home", "wheel 3", "key Ctrl+Home", "wheel 3", "key Up"};
    QTest::newRow("a long line scrolls sideways")
        << QString(300, u'あ') << QStringList{"key End", "key Home", "key Ctrl+End", "key Left*10"};

    // The X selection and the clipboard.
    QTest::newRow("Shift+arrows set PRIMARY")
        << sentence << QStringList{"key Shift+Right*3", "key Shift+End", "middle-click @end"};
    QTest::newRow("middle-click pastes PRIMARY")
        << sentence << QStringList{"primary たす", "middle-click @2", "key Ctrl+Z"};
    QTest::newRow("copy, cut and paste")
        << sentence << QStringList{"key Shift+End",  "key Ctrl+C", "key End",   "key Ctrl+V",
                                   "key Shift+Home", "key Ctrl+X", "key Ctrl+V"};

    // Undo and redo.
    QTest::newRow("undo and redo typing")
        << "" << QStringList{"type 3_と",  "key Return",       "type 4_を",       "key Ctrl+Z",
                             "key Ctrl+Z", "key Ctrl+Shift+Z", "key Ctrl+Shift+Z"};
    QTest::newRow("undo typing over a selection")
        << sentence << QStringList{"key Shift+Right*3", "type 5", "key Ctrl+Z", "key Ctrl+Shift+Z"};
    QTest::newRow("undo input-method commits one by one")
        << "" << QStringList{"type 3_",    "commit と",  "commit ４", "commit たす",
                             "key Ctrl+Z", "key Ctrl+Z", "key Ctrl+Z"};

    // The input method.
    QTest::newRow("a preedit and its commit")
        << sentence << QStringList{"key End", "preedit ひく", "preedit ひくさ|2", "commit 引く"};
    QTest::newRow("a long preedit stays in view")
        << sentence
        << QStringList{"key End", "preedit へいほうこんをもとめてからさんとよんをたしてごでわる",
                       "preedit へいほうこんをもとめてからさんとよんをたしてごでわるとなにになるか",
                       "commit 平方根"};
    QTest::newRow("the input method follows the caret")
        << lines << QStringList{"key Right", "key Down", "key End", "click @2"};
  }

  void twin() {
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    Compare(text, steps);
  }

  // Through the real input method: Fcitx 5 with Mozc (tests/ui/with-fcitx.sh), the keys
  // through the X server, each box in turn with the input method on.
  void inputMethod_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("romaji become kana, Return commits them")
        << ""
        << QStringList{"im 3 space t o", "im space 4 space", "im w o space t a s u", "im Return"};
    QTest::newRow("conversions in a row, each undone alone")
        << QStringLiteral("3 と 4 を ")
        << QStringList{
               "im Ctrl+End", "im t a s u space", "im Return", "im h e i h o u k o n n space",
               "im Return",   "im ctrl+z",        "im ctrl+z"};
    QTest::newRow("a long preedit stays in view, the caret told")
        << QStringLiteral("3 と 4 を たす")
        << QStringList{"im ctrl+End",
                       "im h e i h o u k o n n w o m o t o m e t e k a r a s a n n t o y o n n w o "
                       "t a s i t e g o d e w a r u",
                       "im Escape"};
  }
  void inputMethod() {
    QVERIFY2(qgetenv("QT_IM_MODULE") == "fcitx", "run it through tests/ui/with-fcitx.sh");
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    Compare(text, steps);
  }

 private:
  void Compare(const QString& text, const QStringList& steps) {
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    std::vector<State> stock, ours;
    {
      Stock box(window_.get());
      points_.clear();
      recordPoints_ = true;
      stock = Run(box, text, steps);
      delete box.Widget();
    }
    if (QTest::currentTestFailed()) return;
    {
      Ours box(window_.get());
      pointIndex_ = 0;
      recordPoints_ = false;
      ours = Run(box, text, steps);
      delete box.Widget();
    }
    if (QTest::currentTestFailed()) return;
    QCOMPARE(ours.size(), stock.size());

    const Chosen* chosen = nullptr;
    for (const Chosen& c : kChosen)
      if (row == QLatin1String(c.row)) chosen = &c;
    QString difference;
    for (std::size_t i = 0; i < ours.size() && difference.isEmpty(); ++i) {
      if (chosen != nullptr && i + 1 == chosen->step) {
        // The chosen difference: our box does what was chosen, and the stock box does not.
        QCOMPARE(ours[i].text.mid(std::min(ours[i].cursor, ours[i].anchor),
                                  std::abs(ours[i].cursor - ours[i].anchor)),
                 QString::fromUtf8(chosen->oursSelects));
        QVERIFY2(Difference(ours[i], stock[i]) != QString(),
                 "the stock box now does as ours: the chosen difference is gone");
        continue;
      }
      const QString what = Difference(ours[i], stock[i]);
      if (!what.isEmpty()) {
        difference =
            QStringLiteral("after step %1 (%2), %3 differ:\n   ours:  %4\n  stock:  %5")
                .arg(i + 1)
                .arg(steps[static_cast<qsizetype>(i)], what, Describe(ours[i]), Describe(stock[i]));
      }
    }
    for (const Fault& fault : kFaults) {
      if (row != QLatin1String(fault.row)) continue;
      if (!difference.isEmpty()) qInfo("%s", qPrintable(difference));  // what is still to mend
      QEXPECT_FAIL(fault.row, fault.what, Abort);
    }
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }
};

QTEST_MAIN(MemoTwinTest)
#include "memo_twin_test.moc"
