// The input box as a text editor, on a real X server with a window manager and the
// accessibility bus: line breaks, editing and moving keys, undo, the mouse, the X selection,
// drops, the input method, the accessible text, long lines drawn in pieces, a long paste taken
// aside with the busy pointer, an idle box that redraws only its caret, and colours asked for
// only where the text is shown.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QtTest>
#include <chrono>
#include <thread>

#include "tests/ui/uitest.h"
#include "ui/memo.h"
#include "ui/memotext.h"

using zanvel::ui::TAdvances;
using zanvel::ui::TMemo;
using zanvel::ui::TMemoText;

namespace {

// Records the rectangles the viewport is asked to paint.
class PaintRecorder : public QObject {
 public:
  // Installs itself as an event filter, so it sees each event before the viewport handles it. It
  // has no parent: it records from its construction to the end of the scope it is declared in.
  explicit PaintRecorder(QWidget* viewport) : viewport_(viewport) {
    viewport->installEventFilter(this);
  }
  ~PaintRecorder() override {
    // The QPointer turns null when the viewport is deleted first, so a recorder that outlives the
    // box does not touch a dead widget.
    if (viewport_ != nullptr) viewport_->removeEventFilter(this);
  }
  QList<QRect> rects;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The rect of a paint event is the bounding box of all that is to be redrawn: two small areas
    // far apart show up here as one wide rectangle.
    if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
    // False lets the event go on to the viewport, which still paints as usual while it is
    // recorded.
    return false;
  }

 private:
  QPointer<QWidget> viewport_;
};

QString Repeated(const QString& piece, int times) {
  QString text;
  // One allocation for the whole result, which runs to more than a million characters in some
  // tests.
  text.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// The middle of the left quarter of the character at a position, in the viewport.
QPoint PointAt(const TMemo& memo, qsizetype position) {
  // The rectangle is in viewport coordinates and moves with scrolling, so a position has to be
  // scrolled into view before it is asked for here.
  const QRect rect = memo.characterRect(position);
  // Left of the character's middle, the nearest caret place is the one before the character, so a
  // click here should give back the same position. A width of 8 gives left + 2; a width of 3 would
  // give left + 0, on the very edge, hence the minimum of 1.
  return QPoint(rect.left() + std::max(1, rect.width() / 4), rect.center().y());
}

}  // namespace

// Each private slot is a test, and the one named like it with _data fills its table. Qt Test runs
// init and cleanup around each test and around each row of a table, so rows do not see each
// other's text or undo history. The clipboard belongs to the whole session and does carry over, so
// tests that paste set it first.
class MemoTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TMemo> memo_;

  // The first call moves anchor and cursor together, the second the cursor alone. The anchor may
  // be the larger: Select(4, 1) selects 1 to 4 with the caret at the left end. Equal values leave
  // just a caret.
  void Select(qsizetype anchor, qsizetype cursor) {
    memo_->setCursorPosition(anchor);
    memo_->setCursorPosition(cursor, QTextCursor::KeepAnchor);
  }

 private slots:
  void init() {
    memo_ = std::make_unique<TMemo>();
    memo_->resize(331, 114);
    memo_->show();
    memo_->activateWindow();
    // The window manager activates the window some time after it is asked to, and a widget has the
    // keyboard focus only in an active window. Without both waits the first keys of a test could
    // be lost.
    ZANVEL_WAIT_ACTIVE("the input box's window to be active", memo_.get());
    memo_->setFocus();
    ZANVEL_WAIT("the focus in the input box", memo_->hasFocus());
  }
  void cleanup() {
    // The hook is static and outlives the box, so it is taken off here, where it also happens
    // after a test that failed half way. Left in place, it would delay later tests.
    TMemo::setTakenAsideHook(nullptr);
    memo_.reset();
  }

  void lineBreaksBecomeNewlines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("LF") << "1\n2"
                        << "1\n2";
    QTest::newRow("CR LF") << "1\r\n2\r\n"
                           << "1\n2\n";
    QTest::newRow("lone CR") << "1\r2\r\r3"
                             << "1\n2\n\n3";
    // The first CR is followed by another CR and so is a break by itself; the second forms one
    // break with the LF. Two breaks come out, not three.
    QTest::newRow("CR then CR LF") << "1\r\r\n2"
                                   << "1\n\n2";
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("1\u20282\u20293") << "1\n2\n3";
    QTest::newRow("no-break space and tab stay")
        << QString::fromUtf8("1\u00A02\t3") << QString::fromUtf8("1\u00A02\t3");
  }
  // The same text goes in by three ways, set, pasted and inserted at the caret, and has to come
  // out alike from each.
  void lineBreaksBecomeNewlines() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    memo_->setPlainText(text);
    QCOMPARE(memo_->toPlainText(), kept);
    // A break at the end opens an empty last line: "1\n2\n" has two breaks and counts three
    // blocks.
    QCOMPARE(memo_->blockCount(), static_cast<int>(kept.count(u'\n')) + 1);
    memo_->clear();
    QGuiApplication::clipboard()->setText(text);
    memo_->paste();
    QCOMPARE(memo_->toPlainText(), kept);
    memo_->clear();
    memo_->insertPlainText(QStringLiteral("[]"));
    // Between the brackets, so that an insertion with text on both sides is covered too.
    memo_->setCursorPosition(1);
    memo_->insertPlainText(text);
    QCOMPARE(memo_->toPlainText(), "[" + kept + "]");
  }

  void editingKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // Positions count UTF-16 units. The emoji takes positions 1 and 2, so the caret behind it is
    // at 3, and a Backspace that took one unit would leave half a character.
    const QString emoji = QString::fromUtf8("a\U0001F600b");
    // The letter is at 0 and its combining accent at 1. Backspace from 2 removes just the accent,
    // while Delete from 0 removes both, as the caret does not stop between them.
    const QString accent = QString::fromUtf8("e\u0301x");
    QTest::newRow("Backspace") << "12 たす" << 3 << 3 << int(Qt::Key_Backspace) << none << "12たす"
                               << 2;
    QTest::newRow("Backspace at the start")
        << "12" << 0 << 0 << int(Qt::Key_Backspace) << none << "12" << 0;
    QTest::newRow("Backspace joins lines")
        << "1\n2" << 2 << 2 << int(Qt::Key_Backspace) << none << "12" << 1;
    QTest::newRow("Backspace takes a surrogate pair whole")
        << emoji << 3 << 3 << int(Qt::Key_Backspace) << none << "ab" << 1;
    QTest::newRow("Backspace takes an accent alone")
        << accent << 2 << 2 << int(Qt::Key_Backspace) << none << "ex" << 1;
    QTest::newRow("Delete takes a letter with its accent")
        << accent << 0 << 0 << int(Qt::Key_Delete) << none << "x" << 0;
    QTest::newRow("Delete at the end")
        << "12" << 2 << 2 << int(Qt::Key_Delete) << none << "12" << 2;
    // The anchor lies behind the cursor here: what is deleted runs from the smaller position to
    // the larger, and the caret ends at the smaller.
    QTest::newRow("Delete a selection")
        << "12345" << 4 << 1 << int(Qt::Key_Delete) << none << "15" << 1;
    QTest::newRow("typing replaces the selection")
        << "12345" << 1 << 4 << int(Qt::Key_9) << none << "195" << 2;
    QTest::newRow("Enter") << "12" << 1 << 1 << int(Qt::Key_Return) << none << "1\n2" << 2;
    QTest::newRow("Shift+Enter") << "12" << 1 << 1 << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                                 << "1\n2" << 2;
    // Backwards the word goes and the space before it stays; forwards, in the next row, the space
    // after the word goes with it.
    QTest::newRow("Ctrl+Backspace")
        << "12 34" << 5 << 5 << int(Qt::Key_Backspace) << ctrl << "12 " << 3;
    QTest::newRow("Ctrl+Delete") << "12 34" << 0 << 0 << int(Qt::Key_Delete) << ctrl << "34" << 0;
    QTest::newRow("Tab typed where it does not leave the box")
        << "12" << 1 << 1 << int(Qt::Key_Tab) << none << "1\t2" << 2;
  }
  void editingKeys() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    memo_->setPlainText(text);
    Select(anchor, cursor);
    // The digit is sent as a character, and the row's modifiers are not used on that path; the one
    // row with this key has none.
    const QString typed = key == Qt::Key_9 ? QStringLiteral("9") : QString();
    if (!typed.isEmpty()) {
      QTest::keyClick(memo_.get(), '9');
    } else {
      QTest::keyClick(memo_.get(), static_cast<Qt::Key>(key),
                      static_cast<Qt::KeyboardModifiers>(modifiers));
    }
    QCOMPARE(memo_->toPlainText(), after);
    QCOMPARE(memo_->cursorPosition(), cursorAfter);
    // Holds for each row, also those that began with a selection: an edit leaves a plain caret.
    QVERIFY(!memo_->hasSelection());
  }

  // Equal values in the last two columns mean that no selection is left; they differ in the rows
  // with Shift.
  void movingKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("anchorAfter");
    QTest::addColumn<int>("cursorAfter");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Right") << "ab" << 0 << 0 << int(Qt::Key_Right) << none << 1 << 1;
    QTest::newRow("Right over a surrogate pair")
        << QString::fromUtf8("\U0001F600b") << 0 << 0 << int(Qt::Key_Right) << none << 2 << 2;
    QTest::newRow("Right over the line's end")
        << "1\n2" << 1 << 1 << int(Qt::Key_Right) << none << 2 << 2;
    // The selection covers 1 to 4 with the caret at 1. Without Shift the key goes to the
    // selection's right end, 4, and not one step on from the caret, which would be 2.
    QTest::newRow("Right ends a selection at its end")
        << "12345" << 4 << 1 << int(Qt::Key_Right) << none << 4 << 4;
    QTest::newRow("Left ends a selection at its start")
        << "12345" << 1 << 4 << int(Qt::Key_Left) << none << 1 << 1;
    QTest::newRow("Shift+Right selects")
        << "12345" << 1 << 1 << int(Qt::Key_Right) << shift << 1 << 2;
    // The second line begins at 3, after the break at 2, and ends at 6, which is also the end of
    // the text.
    QTest::newRow("Home") << "12\n345" << 5 << 5 << int(Qt::Key_Home) << none << 3 << 3;
    QTest::newRow("End") << "12\n345" << 4 << 4 << int(Qt::Key_End) << none << 6 << 6;
    QTest::newRow("Ctrl+Home") << "12\n345" << 5 << 5 << int(Qt::Key_Home) << ctrl << 0 << 0;
    QTest::newRow("Ctrl+End") << "12\n345" << 0 << 0 << int(Qt::Key_End) << ctrl << 6 << 6;
    QTest::newRow("Ctrl+Shift+End")
        << "12\n345" << 1 << 1 << int(Qt::Key_End) << (ctrl | shift) << 1 << 6;
    // The second line begins at 4, so column 2 of the first line becomes 4 + 2 = 6.
    QTest::newRow("Down keeps the column")
        << "123\n4567" << 2 << 2 << int(Qt::Key_Down) << none << 6 << 6;
    // Position 8 is column 4 of the second line; the first has just three characters, so the caret
    // stops at its end, 3, before the break.
    QTest::newRow("Up to a shorter line")
        << "123\n4567" << 8 << 8 << int(Qt::Key_Up) << none << 3 << 3;
    QTest::newRow("Down on the last line")
        << "123\n4567" << 5 << 5 << int(Qt::Key_Down) << none << 5 << 5;
    QTest::newRow("Ctrl+Right to the next word")
        << "12 34 56" << 0 << 0 << int(Qt::Key_Right) << ctrl << 3 << 3;
    // Position 7 is inside "56", which begins at 6; from within a word the key goes to that word's
    // start, not to the word before.
    QTest::newRow("Ctrl+Left to this word's start")
        << "12 34 56" << 7 << 7 << int(Qt::Key_Left) << ctrl << 6 << 6;
  }
  void movingKeys() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, anchorAfter);
    QFETCH(int, cursorAfter);
    memo_->setPlainText(text);
    Select(anchor, cursor);
    QTest::keyClick(memo_.get(), static_cast<Qt::Key>(key),
                    static_cast<Qt::KeyboardModifiers>(modifiers));
    // A moving key that also changed the text would otherwise go unseen when the positions happen
    // to fit.
    QCOMPARE(memo_->toPlainText(), text);
    QCOMPARE(memo_->anchorPosition(), anchorAfter);
    QCOMPARE(memo_->cursorPosition(), cursorAfter);
  }

  void undoAndRedo() {
    QTest::keyClicks(memo_.get(), "123");
    QTest::keyClick(memo_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo_->toPlainText(), QString());  // a run of typing is one step
    memo_->redo();
    QCOMPARE(memo_->toPlainText(), QStringLiteral("123"));
    QCOMPARE(memo_->cursorPosition(), 3);

    // Undoing a replacement brings back the text and the selection it replaced.
    memo_->setPlainText(QStringLiteral("12345"));
    Select(1, 4);
    QTest::keyClick(memo_.get(), '9');
    QCOMPARE(memo_->toPlainText(), QStringLiteral("195"));
    memo_->undo();
    QCOMPARE(memo_->toPlainText(), QStringLiteral("12345"));
    QCOMPARE(memo_->anchorPosition(), 1);
    QCOMPARE(memo_->cursorPosition(), 4);

    // A paste is one step; Backspaces in a row are one.
    memo_->clear();
    // Clearing drops the history as well, so the steps counted from here on are those of the paste
    // and the Backspaces alone.
    QVERIFY(!memo_->isUndoAvailable());
    QGuiApplication::clipboard()->setText(QStringLiteral("1 と\n2"));
    memo_->paste();
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(memo_.get(), Qt::Key_Backspace);
    // The three Backspaces took "2", the line break and "と". One undo has to bring back all three,
    // and the next one, the paste itself, empties the box.
    QCOMPARE(memo_->toPlainText(), QStringLiteral("1 "));
    memo_->undo();
    QCOMPARE(memo_->toPlainText(), QStringLiteral("1 と\n2"));
    memo_->undo();
    QCOMPARE(memo_->toPlainText(), QString());
    QVERIFY(!memo_->isUndoAvailable());

    // The history keeps the last 100 steps.
    for (int i = 0; i < 150; ++i) {
      // Each insertion made by a call is a step of its own, unlike typed characters, which join
      // into one.
      memo_->setCursorPosition(memo_->textLength());
      memo_->insertPlainText(QStringLiteral("x"));
    }
    QCOMPARE(memo_->availableUndoSteps(), 100);
    while (memo_->isUndoAvailable())
      memo_->undo();
    // Of 150 steps the first 50 have dropped out of the history, so undoing the 100 kept ones
    // leaves their 50 characters in place.
    QCOMPARE(memo_->toPlainText(), QString(50, u'x'));
  }

  void clicksFindTheCharacter() {
    // ASCII, kana, a tab, a surrogate pair, kanji, and a line longer than one drawn piece.
    const QString text =
        QString::fromUtf8("1 と 2\t3\U0001F600 漢字 x\n") + Repeated("0123456789", 60);
    memo_->setPlainText(text);
    for (qsizetype position = 0; position < text.size(); ++position) {
      // A line break has no glyph to click on, and the low half of a surrogate pair is no place
      // for the caret: a click falls on the pair as a whole.
      if (text[position] == u'\n' || QChar::isLowSurrogate(text[position].unicode())) continue;
      memo_->setCursorPosition(position);  // scrolls it into view
      QTest::mouseClick(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, position));
      QCOMPARE(memo_->cursorPosition(), position);
    }
  }

  void longLinesDrawInPiecesWhereTheWholeLineWould_data() {
    QTest::addColumn<int>("typedAt");  // where a character is typed first; -1: nowhere
    QTest::newRow("as pasted") << -1;
    // These positions go with the length of a drawn piece. Should that length change, the rows
    // have to follow, or they no longer test what their names say.
    QTest::newRow("typed into the third piece") << 600;
    QTest::newRow("typed at a piece's start") << 512;
  }
  void longLinesDrawInPiecesWhereTheWholeLineWould() {
    // Where each position of a long line lies, against a layout of the whole line: the pieces
    // meet where one layout would have put them, also once an edit has laid them out again.
    QFETCH(int, typedAt);
    // 14 characters 80 times make a line of 1120, which spans several pieces.
    QString line = Repeated(QStringLiteral("1 23 456 7890 "), 80);
    memo_->setPlainText(line);
    memo_->setCursorPosition(line.size());
    // Grabbing paints the viewport at once, with no wait for the event loop, so the edit below
    // meets pieces that are already laid out.
    memo_->viewport()->grab();  // every piece laid out
    if (typedAt >= 0) {
      memo_->setCursorPosition(typedAt);
      QTest::keyClicks(memo_.get(), "99");
      // The expected line gets the same edit, since the layout it is compared with is built from
      // it below.
      line.insert(typedAt, QStringLiteral("99"));
      QCOMPARE(memo_->toPlainText(), line);
    }
    // The viewport is given as the paint device, so the layout measures the font at the resolution
    // the box draws with. Without wrapping, the single line created below takes the whole text.
    QTextLayout whole(line, memo_->font(), memo_->viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    whole.setTextOption(option);
    whole.beginLayout();
    whole.createLine();
    whole.endLayout();
    memo_->setCursorPosition(0);
    // With the box scrolled back to its start, this is the margin left of the text. It is taken
    // off each position below, as the layout counts from 0.
    const int origin = memo_->characterRect(0).left();
    for (qsizetype position = 0; position <= line.size(); position += 7) {
      const qreal expected = whole.lineAt(0).cursorToX(static_cast<int>(position));
      // The tolerance covers the rounding of rectangles to whole pixels; an error that grew from
      // piece to piece would soon exceed it along the line.
      QVERIFY2(std::abs(memo_->characterRect(position).left() - origin - expected) <= 1.5,
               qPrintable(QStringLiteral("position %1").arg(position)));
    }
    // The scroll range reaches the line's end.
    QVERIFY(memo_->horizontalScrollBar()->maximum() + memo_->viewport()->width() >=
            whole.lineAt(0).naturalTextWidth());
  }

  void typingAtTheEndOfAMegabyteLine() {
    // One line of 400000 times 3 characters, so the two typed ones leave the caret at 1200002.
    // Work over the whole line for each key would be felt here.
    memo_->setPlainText(Repeated(QStringLiteral("12 "), 400000));
    QTest::keyClick(memo_.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo_.get(), "45");
    QVERIFY(memo_->toPlainText().endsWith(QStringLiteral("12 45")));
    QCOMPARE(memo_->cursorPosition(), 1200002);
    // The caret must have been scrolled into view at the far end of the line, and again after
    // Home, where the box is back at its left edge.
    QVERIFY(memo_->viewport()->rect().contains(memo_->cursorRect()));
    QTest::keyClick(memo_.get(), Qt::Key_Home);
    QVERIFY(memo_->viewport()->rect().contains(memo_->cursorRect()));
    QCOMPARE(memo_->horizontalScrollBar()->value(), 0);
  }

  void mouseSelects() {
    memo_->setPlainText(QStringLiteral("12 34\n56"));
    // A drag selects from where it started.
    QTest::mousePress(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, 1));
    QTest::mouseMove(memo_->viewport(), PointAt(*memo_, 4));
    // A drag needs a move with the button held. The event's own button is none, because no button
    // changed with it, while its set of pressed buttons holds the left one.
    QMouseEvent move(QEvent::MouseMove, PointAt(*memo_, 4),
                     memo_->viewport()->mapToGlobal(PointAt(*memo_, 4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo_->viewport(), &move);
    QTest::mouseRelease(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, 4));
    QCOMPARE(memo_->selectedText(), QStringLiteral("2 3"));
    // Platforms without an X selection skip this check; where there is one, selecting with the
    // mouse has to fill it.
    if (QGuiApplication::clipboard()->supportsSelection()) {
      QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("2 3"));
    }
    // Shift and a click extend it.
    QTest::mouseClick(memo_->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointAt(*memo_, 7));
    QCOMPARE(memo_->anchorPosition(), 1);
    QCOMPARE(memo_->cursorPosition(), 7);
    // A double click takes the word, a third click the line with its line break.
    QTest::mouseDClick(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, 4));
    QCOMPARE(memo_->selectedText(), QStringLiteral("34"));
    // It counts as the third click only soon after the double click and close to it, so nothing
    // that takes time or moves the pointer may come between them.
    QTest::mouseClick(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, 4));
    QCOMPARE(memo_->selectedText(), QStringLiteral("12 34\n"));
  }

  void middleButtonPastesTheSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());  // X11
    memo_->setPlainText(QStringLiteral("12"));
    clipboard->setText(QStringLiteral("と"), QClipboard::Selection);
    // The text goes in where the click falls, between the two digits, and the caret ends behind
    // it, at 2.
    QTest::mouseClick(memo_->viewport(), Qt::MiddleButton, {}, PointAt(*memo_, 1));
    QCOMPARE(memo_->toPlainText(), QStringLiteral("1と2"));
    QCOMPARE(memo_->cursorPosition(), 2);
  }

  void dropsInsertWhereTheyFall() {
    memo_->setPlainText(QStringLiteral("12"));
    QMimeData data;
    data.setText(QStringLiteral("34"));
    const QPoint at = PointAt(*memo_, 1);
    // The events are made by hand and carry a pointer to the data, which therefore has to outlive
    // them. An entry that is not accepted would mean that no drop follows in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo_->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo_->viewport(), &drop);
    QCOMPARE(memo_->toPlainText(), QStringLiteral("1342"));
  }

  void inputMethodPreeditAndCommit() {
    memo_->setPlainText(QStringLiteral("12"));
    memo_->setCursorPosition(1);
    const QRect caret = memo_->cursorRect();
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // The format covers both characters from 0; the cursor entry puts the caret behind the second,
    // and its length of 1 makes it visible.
    QInputMethodEvent preedit(
        QStringLiteral("あい"),
        {{QInputMethodEvent::TextFormat, 0, 2, underline}, {QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(memo_.get(), &preedit);
    // Shown at the caret, not yet in the text; the caret after it.
    QCOMPARE(memo_->toPlainText(), QStringLiteral("12"));
    QVERIFY(memo_->cursorRect().left() > caret.left() + 10);
    // The input method is told the place in the widget's coordinates, while cursorRect counts from
    // the viewport, so the viewport's own offset is added.
    QCOMPARE(memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
             memo_->cursorRect().translated(memo_->viewport()->geometry().topLeft()));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("愛"));
    QApplication::sendEvent(memo_.get(), &commit);
    QCOMPARE(memo_->toPlainText(), QStringLiteral("1愛2"));
    QCOMPARE(memo_->cursorPosition(), 2);
    // No trace of the preedit's width may remain: the caret is again where the character at its
    // position begins.
    QCOMPARE(memo_->cursorRect().left(), memo_->characterRect(2).left());

    // A commit may replace what precedes the caret, and replaces a selection.
    QInputMethodEvent replace;
    // The start counts from the caret: from 2, going back 2 and taking 2 characters removes "1愛",
    // and "あ" comes in its place.
    replace.setCommitString(QStringLiteral("あ"), -2, 2);
    QApplication::sendEvent(memo_.get(), &replace);
    QCOMPARE(memo_->toPlainText(), QStringLiteral("あ2"));
    Select(0, 2);
    QInputMethodEvent over;
    over.setCommitString(QStringLiteral("３"));
    QApplication::sendEvent(memo_.get(), &over);
    QCOMPARE(memo_->toPlainText(), QStringLiteral("３"));
  }

  void inputMethodSeesTheTextAroundTheCaret() {
    const QString line = Repeated(QStringLiteral("1 と "), 20000);
    memo_->setPlainText(QStringLiteral("first\n") + line);
    // Six characters for "first" and its break, then the middle of the 80000 in the second line:
    // 40006.
    const qsizetype caret = 6 + line.size() / 2;
    memo_->setCursorPosition(caret);
    const QString around = memo_->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int at = memo_->inputMethodQuery(Qt::ImCursorPosition).toInt();
    // The input method gets a stretch around the caret and not the whole line. The caret's place
    // within that stretch is asked for separately, and both sides are compared with the text.
    QVERIFY(around.size() <= 2048 && around.size() >= 2000);
    QCOMPARE(around.left(at), memo_->toPlainText().mid(caret - at, at));
    QCOMPARE(around.mid(at, 10), memo_->toPlainText().mid(caret, 10));
    QCOMPARE(memo_->inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(), caret);
  }

  void accessibleText_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("character") << 1 << int(QAccessible::CharBoundary) << "2" << 1 << 2;
    QTest::newRow("word") << 3 << int(QAccessible::WordBoundary) << "と" << 3 << 4;
    // Offset 6 lies inside the word, so its start has to be searched for backwards, and the end,
    // 7, is the position after its last character.
    QTest::newRow("number word") << 6 << int(QAccessible::WordBoundary) << "34" << 5 << 7;
    // A line without its break, as the stock box gives it.
    QTest::newRow("line") << 2 << int(QAccessible::LineBoundary) << "12 と 34" << 0 << 7;
    QTest::newRow("last line") << 8 << int(QAccessible::LineBoundary) << "5" << 8 << 9;
    QTest::newRow("whole text") << 4 << int(QAccessible::NoBoundary) << "12 と 34\n5" << 0 << 9;
  }
  void accessibleText() {
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    memo_->setPlainText(QStringLiteral("12 と 34\n5"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo_.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().editable && accessible->state().multiLine);
    QAccessibleTextInterface* texts = accessible->textInterface();
    QVERIFY(texts != nullptr);
    QCOMPARE(texts->characterCount(), 9);
    // Neither value is a valid offset, so a call that failed to write them could not pass by
    // chance.
    int from = -1, to = -1;
    QCOMPARE(texts->textAtOffset(offset, static_cast<QAccessible::TextBoundaryType>(boundary),
                                 &from, &to),
             text);
    QCOMPARE(from, start);
    QCOMPARE(to, end);
  }

  void accessibleEditsAndEvents() {
    // Accessibility events are sent only while accessibility is active, and the bridge connects to
    // the bus some time after the program starts.
    ZANVEL_WAIT("the accessibility bridge to find the bus", QAccessible::isActive());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo_.get());
    zanvel::test::AccessibleEventRecorder recorder;
    QTest::keyClicks(memo_.get(), "12");
    std::vector<zanvel::test::AccessibleEvent> events = recorder.Of(memo_.get());
    // Each key gives the insertion first and the caret's move after it, so entries 2 and 3 belong
    // to the second key: inserted at 1, the caret then at 2.
    QCOMPARE(events.size(), 4u);  // a character and the caret, twice
    QCOMPARE(events[2].type, QAccessible::TextInserted);
    QCOMPARE(events[2].text, QStringLiteral("2"));
    QCOMPARE(events[2].position, 1);
    QCOMPARE(events[3].type, QAccessible::TextCaretMoved);
    QCOMPARE(events[3].position, 2);
    recorder.Clear();
    QTest::keyClick(memo_.get(), Qt::Key_Backspace);
    events = recorder.Of(memo_.get());
    QVERIFY(!events.empty());
    QCOMPARE(events.front().type, QAccessible::TextRemoved);
    QCOMPARE(events.front().text, QStringLiteral("2"));
    recorder.Clear();
    QTest::keyClick(memo_.get(), Qt::Key_Left, Qt::ShiftModifier);
    events = recorder.Of(memo_.get());
    QCOMPARE(events.size(), 2u);  // the caret's move, then the selection's change
    QCOMPARE(events[0].type, QAccessible::TextCaretMoved);
    QCOMPARE(events[1].type, QAccessible::TextSelectionChanged);

    // Edits through the interface are the user's own: undoable.
    accessible->editableTextInterface()->insertText(0, QStringLiteral("と"));
    QCOMPARE(memo_->toPlainText(), QStringLiteral("と1"));
    accessible->editableTextInterface()->replaceText(0, 2, QStringLiteral("34"));
    QCOMPARE(memo_->toPlainText(), QStringLiteral("34"));
    // One undo brings back the state before replaceText, so the removal and the insertion have to
    // be one step.
    memo_->undo();
    QCOMPARE(memo_->toPlainText(), QStringLiteral("と1"));
    accessible->textInterface()->setSelection(0, 0, 1);
    QCOMPARE(memo_->selectedText(), QStringLiteral("と"));
  }

  void longPasteIsTakenAsideWhileTheWindowSaysItIsBusy() {
    // The thread that takes the text is held long enough for the window's notices.
    TMemo::setTakenAsideHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(900)); });
    // A repeat has five characters as pasted and four once CR LF is one newline, so the text comes
    // to five quarters of kTakenAside before and about kTakenAside after.
    const QString text = Repeated(QStringLiteral("1 と\r\n"), TMemo::kTakenAside / 4);
    QGuiApplication::clipboard()->setText(text);
    // The early notice starts as true, so a first timer that never ran would fail the test too.
    bool busyPointer = false, busyNotice = false, earlyNotice = true;
    QString typedMeanwhile;
    // The timers fire in the event loop, at 250 and 700 ms, both within the 900 ms for which the
    // thread is held. By the first the pointer is busy but the notice not yet shown; by the second
    // it is. The three times have to keep this order. The lambdas write to locals, so they must
    // run before the test returns.
    QTimer::singleShot(250, [&] {
      busyPointer = QApplication::overrideCursor() != nullptr &&
                    QApplication::overrideCursor()->shape() == Qt::BusyCursor &&
                    memo_->isTakingAside();
      earlyNotice = memo_->isBusyNoticeShown();
      QTest::keyClick(memo_.get(), 'x');  // taken only once the text is in
      typedMeanwhile = memo_->toPlainText();
    });
    QTimer::singleShot(700, [&] { busyNotice = memo_->isBusyNoticeShown(); });
    QSignalSpy changed(memo_.get(), &TMemo::textChanged);
    memo_->paste();
    // Back in the caller's loop while the text is being taken, nothing changed yet; undo and a
    // new text wait too.
    QVERIFY(memo_->isTakingAside());
    QCOMPARE(changed.size(), 0);
    memo_->setPlainText(QStringLiteral("2"));
    memo_->undo();
    zanvel::test::TextIn(memo_.get());
    QCOMPARE(changed.size(), 1);
    QVERIFY(busyPointer);
    QVERIFY(!earlyNotice);
    QVERIFY(busyNotice);
    QVERIFY(typedMeanwhile.isEmpty());
    // Override cursors stack up, so each one set has to be restored; one left over would keep the
    // whole program's pointer busy.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!memo_->isBusyNoticeShown());
    QCOMPARE(memo_->toPlainText(),
             QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Each repeat ends with a line break, so an empty last line comes on top.
    QCOMPARE(memo_->blockCount(), TMemo::kTakenAside / 4 + 1);
    QCOMPARE(memo_->cursorPosition(), memo_->textLength());
    memo_->undo();
    QVERIFY(memo_->isEmpty());
  }

  void anIdleBoxRedrawsOnlyItsCaret() {
    // The flash time is a full cycle of on and off in milliseconds; zero or less means a steady
    // caret, with no repaint to wait for.
    if (QGuiApplication::styleHints()->cursorFlashTime() <= 0)
      QSKIP("the caret does not blink here");
    memo_->setPlainText(Repeated(QStringLiteral("1234567890 と "), 100000));
    zanvel::test::TextIn(memo_.get());
    // Lets the paints that follow the new text and the first display finish before the recording
    // starts.
    QTest::qWait(100);
    PaintRecorder paints(memo_->viewport());
    // Two cycles switch the caret about four times, so at least two paints are expected even if
    // the timer runs late.
    QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() * 2);
    QVERIFY(paints.rects.size() >= 2);
    for (const QRect& rect : paints.rects)
      QVERIFY2(rect.width() <= 3, qPrintable(QStringLiteral("%1 wide").arg(rect.width())));
  }

  void coloursAreAskedForWhatIsShown() {
    QList<std::pair<qsizetype, qsizetype>> asked;
    memo_->setColouring([&asked](qsizetype from, qsizetype to) {
      asked.append({from, to});
      QTextCharFormat red;
      red.setForeground(QColor(255, 0, 0));
      // Starting at 0 and as long as the end asked for, the red covers the whole stretch in
      // question.
      return QList<QTextLayout::FormatRange>{{0, static_cast<int>(to), red}};
    });
    memo_->setPlainText(Repeated(QStringLiteral("12345\n"), 100000));
    const QImage shown = memo_->viewport()->grab().toImage();
    QVERIFY(!asked.isEmpty());
    // A line is six characters with its break, and the bound allows for lines just 8 pixels high
    // plus two. A viewport 110 pixels high gives 15 lines, so no end beyond 90 out of 600000.
    for (const auto& [from, to] : asked)
      QVERIFY(to <= 6 * (memo_->viewport()->height() / 8 + 2));  // within the first lines
    bool red = false;
    for (int y = 0; y < shown.height() && !red; ++y) {
      for (int x = 0; x < shown.width() && !red; ++x) {
        const QColor pixel = shown.pixelColor(x, y);
        // Smoothed edges blend with the background, so a pixel that is mostly red is enough, and
        // one such pixel ends the search.
        red = pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80;
      }
    }
    QVERIFY(red);
    // Emptied so that what is found below was asked after recolour: colours kept from the first
    // paint must not be used again.
    asked.clear();
    memo_->recolour();
    memo_->viewport()->grab();
    QVERIFY(!asked.isEmpty());
  }

  // The line index and widths after many random edits, against the text built anew.
  void textIndexFollowsEdits() {
    TAdvances advances(memo_->font());
    QString reference = QStringLiteral("1 と\n2");
    TMemoText text = TMemoText::Of(reference, advances);
    // A fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    QRandomGenerator random(22);
    // The empty piece makes a pure removal, the ones with breaks split lines, and removing a break
    // joins them. They average just under 2 characters against about 3 removed, so the text stays
    // short and edits often touch its start and end.
    const QString pieces[] = {"", "1", "\n", "と\n3", "\n\n", "\t4", "56 7", "\U0001F600"};
    for (int step = 0; step < 2000; ++step) {
      const qsizetype from = random.bounded(static_cast<int>(reference.size()) + 1);
      // The upper bound is exclusive, so 0 to 6 characters go, or fewer near the end: with 5
      // characters and a start at 3, at most 2. The cut counts UTF-16 units and may split a
      // surrogate pair, where both indexes still have to agree.
      const qsizetype to =
          from +
          random.bounded(static_cast<int>(std::min<qsizetype>(reference.size() - from, 6)) + 1);
      const QString inserted = pieces[random.bounded(static_cast<int>(std::size(pieces)))];
      reference.replace(from, to - from, inserted);
      // Takes the end of the range, where the QString above takes its length.
      text.Replace(from, to, inserted, advances);
      const TMemoText fresh = TMemoText::Of(reference, advances);
      QCOMPARE(text.Text(), reference);
      QCOMPARE(text.Lines(), fresh.Lines());
      for (qsizetype line = 0; line < fresh.Lines(); ++line) {
        QCOMPARE(text.LineStart(line), fresh.LineStart(line));
        QCOMPARE(text.Width(line), fresh.Width(line));
      }
      // The hard case is an edit that shortens or removes the widest line: the maximum then has to
      // fall to that of the next widest.
      QCOMPARE(text.MaxWidth(), fresh.MaxWidth());
      QCOMPARE(text.LineOf(from), fresh.LineOf(from));
    }
  }
};

// Makes the application object, then runs the private slots. The moc include after it is needed
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(MemoTest)
#include "memo_test.moc"
