// The reading aid: the sentence reader over parts of the input box's text.
#include "ui/textreading.h"

#include <QTextCharFormat>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/keywords.h"
#include "engine/messages.h"
#include "engine/note.h"
#include "platform/cp932.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace zanvel::ui {

namespace {

// How far the reading goes past what is asked, so that a word or a number that begins there
// is read whole, and so that the next pieces of the same line are read already.
constexpr qsizetype kReadAhead = 2048;
// Within this distance of the end of what was read, spans may be cut short by the end.
constexpr qsizetype kUnsure = 256;
// How far back a restart point is looked for. A text with no space, no punctuation and no
// comment over this length is read from this far back: what the engine reads there can then
// differ from the colours for the first few characters.
constexpr qsizetype kLookBack = 65536;

// What the engine's reading makes of a character of the box's text (as it converts to CP932),
// asked once for each UTF-16 unit met and kept as bits. A unit that is half of a surrogate
// pair, or that does not convert to one CP932 character, has no role: the reading then never
// restarts behind it, which is always safe. Nor has a line break, which the text a run reads
// does not hold.
enum RoleBit : std::uint8_t { kAsked = 1, kOpens = 2, kCloses = 4, kRestarts = 8 };
std::array<std::uint8_t, 0x10000> roleBits{};

[[gnu::noinline]] std::uint8_t AskRole(QChar c) {
  CharacterRole role;
  if (!c.isSurrogate() && c != u'\n') {
    const QByteArray utf8 = QString(c).toUtf8();
    const std::string cp932 = Utf8ToCp932(std::string_view(utf8.constData(), utf8.size()));
    if (!cp932.empty() && cp932.size() == CharLength(cp932)) role = zanvel::RoleOf(cp932);
  }
  const auto bits = static_cast<std::uint8_t>(kAsked | (role.opensComment ? kOpens : 0) |
                                              (role.closesComment ? kCloses : 0) |
                                              (role.restarts ? kRestarts : 0));
  roleBits[c.unicode()] = bits;
  return bits;
}

// The role's bits, asked of the engine the first time.
inline std::uint8_t RoleBits(QChar c) {
  const std::uint8_t bits = roleBits[c.unicode()];
  return bits != 0 ? bits : AskRole(c);
}

bool Separates(QChar c) {
  return (RoleBits(c) & kRestarts) != 0;
}

bool IsBrace(QChar c) {
  return (RoleBits(c) & (kOpens | kCloses)) != 0;
}

QString Utf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString Quoted(const QString& text) {
  return QStringLiteral("「") + text + QStringLiteral("」");
}

// A part of the box's text as a run reads it: CP932, the lines joined with nothing between
// them, and for each byte where in the box's text its character starts and where the one that
// ends there ends.
struct JoinedPart {
  std::string cp932;
  std::vector<qsizetype> startOf;
  std::vector<qsizetype> endOf;
  std::vector<std::size_t> lineStarts;  // byte offsets where a line of the box begins
  std::vector<LostCharacter> lost;      // characters with no CP932 form, where their "?" is
  bool whole = false;                   // every character became one CP932 character
};

JoinedPart Join(const QString& text, qsizetype start, qsizetype end) {
  JoinedPart part;
  QString joined;
  std::vector<qsizetype> origin;        // for each UTF-16 unit of `joined`
  std::vector<qsizetype> breaksBefore;  // units of `joined` that follow a line break
  joined.reserve(end - start);
  origin.reserve(static_cast<std::size_t>(end - start));
  for (qsizetype i = start; i < end; ++i) {
    if (text[i] == u'\n') {
      if (!joined.isEmpty()) breaksBefore.push_back(joined.size());
      continue;
    }
    joined += text[i];
    origin.push_back(i);
  }
  const QByteArray utf8 = joined.toUtf8();
  part.cp932 = Utf8ToCp932(std::string_view(utf8.constData(), utf8.size()), part.lost);
  const std::string& cp932 = part.cp932;
  // Every character becomes one CP932 character of one or two bytes. A span starts where its
  // first character is and ends right after its last one (a line break behind it is not in it).
  part.startOf.assign(cp932.size() + 1, end);
  part.endOf.assign(cp932.size() + 1, start);
  std::size_t byte = 0;
  auto nextBreak = breaksBefore.begin();
  for (qsizetype unit = 0; unit < joined.size();) {
    if (byte >= cp932.size()) return part;
    if (nextBreak != breaksBefore.end() && *nextBreak == unit) {
      part.lineStarts.push_back(byte);
      ++nextBreak;
    }
    const std::size_t width = CharLength(std::string_view(cp932).substr(byte));
    const qsizetype units = joined[unit].isHighSurrogate() && unit + 1 < joined.size() ? 2 : 1;
    const qsizetype at = origin[static_cast<std::size_t>(unit)];
    part.startOf[byte] = at;
    if (width == 2) part.startOf[byte + 1] = at;
    byte += width;
    part.endOf[byte] = at + units;
    unit += units;
  }
  part.whole = byte == cp932.size();  // otherwise not one character for one: show nothing
  return part;
}

}  // namespace

TTextReading::TTextReading(TextSource text) : source_(std::move(text)) {}

void TTextReading::TextChanged() {
  TextChanged(0, scannedTo_, source_().size());
}

std::pair<qsizetype, qsizetype> TTextReading::TextChanged(qsizetype from, qsizetype removed,
                                                          qsizetype added) {
  const QString text = source_();
  const auto within = [&](qsizetype p) { return p >= from && p < from + removed; };
  // A brace that opened or closed a comment went, or a brace came: what follows may all read
  // otherwise. So does the text that the mark of a stopped run was on.
  bool everything = mark_.has_value() || within(openAt_);
  for (const auto& [open, end] : comments_) {
    if (within(open) || within(end - 1)) everything = true;
  }
  for (const QChar c : QStringView(text).mid(from, added)) {
    if (IsBrace(c)) everything = true;
  }
  // The braces are looked at again from the comment that held the change, or from the change.
  qsizetype cut = std::min(from, scannedTo_);
  if (openAt_ >= 0 && openAt_ <= cut) cut = openAt_;
  const auto holding = std::upper_bound(
      comments_.begin(), comments_.end(), cut,
      [](qsizetype p, const std::pair<qsizetype, qsizetype>& c) { return p < c.second; });
  if (holding != comments_.end() && holding->first < cut) cut = holding->first;
  comments_.erase(
      std::lower_bound(comments_.begin(), comments_.end(), std::pair<qsizetype, qsizetype>(cut, 0)),
      comments_.end());
  if (openAt_ >= cut) openAt_ = -1;
  scannedTo_ = cut;
  cached_.clear();
  cachedTo_ = -1;
  mark_.reset();
  // A warning may come or go far from the change (a number typed at the start ends one at the
  // end): where there is one, before or after, every colour is looked at again.
  const bool warned = lints_ && !lints_->empty();
  lints_.reset();
  if (warned || !LintsOf(0, text.size()).empty()) everything = true;
  if (everything) return {0, text.size()};
  // Otherwise the reading differs only between the restart points around the change: behind
  // the first space, mark or brace after it, the reading is the one before, moved.
  const qsizetype start = RestartBefore(text, from);
  const qsizetype limit = std::min(text.size(), from + added + kLookBack);
  for (qsizetype p = from + added; p < limit; ++p) {
    if (Separates(text[p]) || IsBrace(text[p])) return {start, p + 1};
  }
  return {start, text.size()};
}

void TTextReading::ScanBraces(const QString& text, qsizetype limit) {
  limit = std::min(limit, text.size());
  const QChar* data = text.constData();
  for (qsizetype p = scannedTo_; p < limit; ++p) {
    const std::uint8_t bits = RoleBits(data[p]);
    if (openAt_ < 0) {
      if ((bits & kOpens) != 0) openAt_ = p;
    } else if ((bits & kCloses) != 0) {
      comments_.emplace_back(openAt_, p + 1);
      openAt_ = -1;
    }
  }
  scannedTo_ = std::max(scannedTo_, limit);
}

std::optional<std::pair<qsizetype, qsizetype>> TTextReading::CommentHolding(const QString& text,
                                                                            qsizetype position,
                                                                            qsizetype limit) {
  ScanBraces(text, std::max(position + 1, limit));
  const auto holding = std::upper_bound(
      comments_.begin(), comments_.end(), position,
      [](qsizetype p, const std::pair<qsizetype, qsizetype>& c) { return p < c.second; });
  if (holding != comments_.end() && holding->first <= position) return *holding;
  if (openAt_ < 0 || openAt_ > position) return std::nullopt;
  // Still open as far as the braces were looked at: at the end of the text, it takes the rest
  // up to its last character.
  qsizetype end = scannedTo_;
  if (end == text.size()) {
    while (end > openAt_ + 1 && text[end - 1] == u'\n')
      --end;
  }
  if (end <= position) return std::nullopt;  // only line breaks after its last character
  return std::pair(openAt_, end);
}

qsizetype TTextReading::RestartBefore(const QString& text, qsizetype position) {
  ScanBraces(text, position);
  // The end of the last comment before the position is a restart point.
  const auto after = std::upper_bound(
      comments_.begin(), comments_.end(), position,
      [](qsizetype p, const std::pair<qsizetype, qsizetype>& c) { return p < c.second; });
  const qsizetype lastCommentEnd = after == comments_.begin() ? 0 : std::prev(after)->second;
  const qsizetype limit = std::max(lastCommentEnd, position - kLookBack);
  for (qsizetype i = position - 1; i >= limit; --i) {
    if (Separates(text[i])) return i + 1;
  }
  return limit;
}

std::vector<TTextReading::TextSpan> TTextReading::Read(const QString& text, qsizetype start,
                                                       qsizetype end) {
  const JoinedPart part = Join(text, start, end);
  if (!part.whole) return {};
  const std::string& cp932 = part.cp932;
  const std::vector<qsizetype>& startOf = part.startOf;
  const std::vector<qsizetype>& endOf = part.endOf;
  std::vector<TextSpan> spans;
  SentenceReader reader(cp932);
  for (Span s; reader.Next(s);) {
    spans.push_back(
        {s.kind, startOf[s.begin], endOf[s.end], s.value, s.code, QString::fromStdString(s.hint)});
  }
  return spans;
}

std::vector<TTextReading::TextSpan> TTextReading::SpansOf(qsizetype from, qsizetype to) {
  if (from >= cachedFrom_ && to <= cachedTo_) return cached_;
  const QString text = source_();
  from = std::clamp<qsizetype>(from, 0, text.size());
  to = std::clamp<qsizetype>(to, from, text.size());
  std::vector<TextSpan> spans;
  qsizetype start = from;
  // Inside a comment: it is known whole from the braces, and the reading starts behind it.
  if (const auto comment = CommentHolding(text, from, to + kReadAhead)) {
    spans.push_back({SpanKind::Comment, comment->first, comment->second, {}, 0, {}});
    start = comment->second;
  } else {
    start = RestartBefore(text, from);
  }
  const qsizetype end = std::min(text.size(), std::max(to, start) + kReadAhead);
  if (start < end) {
    std::vector<TextSpan> read = Read(text, start, end);
    spans.insert(spans.end(), read.begin(), read.end());
  }
  cached_ = spans;
  cachedFrom_ = spans.empty() ? from : std::min(from, spans.front().begin);
  cachedTo_ = end == text.size() ? end : std::max(to, end - kUnsure);
  return spans;
}

std::vector<TTextReading::TextLint> TTextReading::LintsOf(qsizetype from, qsizetype to) {
  if (!lints_) {
    lints_.emplace();
    const QString text = source_();
    if (text.size() <= kLintedLength) {
      const JoinedPart part = Join(text, 0, text.size());
      if (part.whole) {
        LintContext context;
        context.lineStarts = part.lineStarts;
        context.lost = &part.lost;
        for (const Warning& w : FindWarnings(part.cp932, context)) {
          if (w.kind == LintKind::Unread) continue;  // the spans say it
          lints_->push_back({part.startOf[w.begin], part.endOf[w.end],
                             QString::fromStdString(w.text), QString::fromStdString(w.hint)});
        }
      }
    }
  }
  std::vector<TextLint> meeting;
  for (const TextLint& l : *lints_) {
    if (l.end > from && l.begin < to) meeting.push_back(l);
  }
  return meeting;
}

QList<QTextLayout::FormatRange> TTextReading::Colours(qsizetype from, qsizetype to,
                                                      const QPalette& palette) {
  QList<QTextLayout::FormatRange> ranges;
  const auto add = [&](qsizetype begin, qsizetype end, const QTextCharFormat& format) {
    begin = std::max(begin, from);
    end = std::min(end, to);
    if (begin < end)
      ranges.append({static_cast<int>(begin), static_cast<int>(end - begin), format});
  };
  QTextCharFormat number;
  number.setForeground(palette.color(QPalette::Link));
  QTextCharFormat word;
  word.setForeground(palette.color(QPalette::LinkVisited));
  QTextCharFormat comment;
  comment.setForeground(palette.color(QPalette::PlaceholderText));
  QTextCharFormat unread;
  unread.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  unread.setUnderlineColor(palette.color(QPalette::Text));
  QColor marked = palette.color(QPalette::Text);  // the colour of what the mark is on
  for (const TextSpan& s : SpansOf(from, to)) {
    const bool onMark = mark_ && mark_->first == s.begin && mark_->second == s.end;
    switch (s.kind) {
      case SpanKind::Number:
        add(s.begin, s.end, number);
        if (onMark) marked = number.foreground().color();
        break;
      case SpanKind::Word:
        add(s.begin, s.end, word);
        if (onMark) marked = word.foreground().color();
        break;
      case SpanKind::Comment:
        add(s.begin, s.end, comment);
        break;
      case SpanKind::Unread:
        add(s.begin, s.end, unread);
        break;
      case SpanKind::Quiet:
        break;
    }
  }
  // A warning is underlined as unread text is.
  for (const TextLint& l : LintsOf(from, to))
    add(l.begin, l.end, unread);
  if (mark_) {
    // Later ranges are merged over earlier ones.
    // Unlike a selection: the word keeps its colour, on an amber tint of the background,
    // underlined.
    const QColor base = palette.color(QPalette::Base);
    constexpr float kTint = 0.35F;
    QTextCharFormat stopped;
    stopped.setBackground(QColor::fromRgbF(base.redF() * (1 - kTint) + kTint,
                                           base.greenF() * (1 - kTint) + 0.67F * kTint,
                                           base.blueF() * (1 - kTint)));
    stopped.setForeground(marked);
    stopped.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    stopped.setUnderlineColor(palette.color(QPalette::Text));
    add(mark_->first, mark_->second, stopped);
  }
  return ranges;
}

QString TTextReading::ToolTipAt(qsizetype position) {
  for (const TextSpan& s : SpansOf(position, position + 1)) {
    if (s.begin > position || position >= s.end) continue;
    QString tip;
    switch (s.kind) {
      case SpanKind::Number:
        tip =
            s.value
                ? QStringLiteral("数 ") + QString::fromStdString(FloatToStr(*s.value))
                : QString::fromStdString(Cp932ToUtf8(MessageText(EngineMessage::MalformedNumber)));
        if (!s.hint.isEmpty()) tip += QStringLiteral("\n") + s.hint;
        break;
      case SpanKind::Word:
        tip = Utf8(KeywordUtf8(s.code)) + QStringLiteral(": ") +
              QString::fromStdString(WordDescription(s.code));
        break;
      case SpanKind::Comment:
        tip = QStringLiteral("コメント（計算には使いません）");
        break;
      case SpanKind::Unread:
        tip = QStringLiteral("読めない文字（読み飛ばします）");
        if (!s.hint.isEmpty()) tip += QStringLiteral("\n") + s.hint;
        break;
      case SpanKind::Quiet:
        break;
    }
    // The warnings there, each text once (the span's hint may say it already).
    for (const TextLint& l : LintsOf(position, position + 1)) {
      if (l.text != s.hint) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + l.text;
      if (!l.hint.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + l.hint;
    }
    if (mark_ && mark_->first == s.begin && mark_->second == s.end) {
      tip += QStringLiteral("\n計算はここで止まりました");
    }
    return tip;
  }
  return {};
}

QString TTextReading::UnreadNote(qsizetype from, qsizetype to) {
  const QString text = source_();
  // The unread text and the warnings there, in the order of the text.
  struct Placed {
    qsizetype begin;
    NotePart part;
  };
  std::vector<Placed> placed;
  for (const TextSpan& s : SpansOf(from, to)) {
    if (s.kind != SpanKind::Unread || s.end <= from || s.begin >= to) continue;
    placed.push_back(
        {s.begin,
         {"読めない文字", Quoted(text.mid(s.begin, s.end - s.begin).remove(u'\n')).toStdString(),
          s.hint.toStdString()}});
  }
  for (const TextLint& l : LintsOf(from, to)) {
    placed.push_back({l.begin,
                      {l.text.toStdString(),
                       Quoted(text.mid(l.begin, l.end - l.begin).remove(u'\n')).toStdString(),
                       l.hint.toStdString()}});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.begin < b.begin; });
  std::vector<NotePart> parts;
  for (Placed& p : placed)
    parts.push_back(std::move(p.part));
  return QString::fromStdString(WarningNote(parts));
}

void TTextReading::MarkStop(qsizetype end) {
  mark_.reset();
  for (const TextSpan& s : SpansOf(std::max<qsizetype>(0, end - 1), end)) {
    if (s.end == end && (s.kind == SpanKind::Word || s.kind == SpanKind::Number)) {
      mark_.emplace(s.begin, s.end);
    }
  }
}

qsizetype TTextReading::PositionOfJoined(const QString& text, std::size_t offset) {
  // A piece at a time, so that a run that stopped early in a long text costs little.
  constexpr qsizetype kPiece = 65536;
  qsizetype position = 0;
  while (position < text.size()) {
    if (offset == 0) break;
    qsizetype pieceEnd = std::min(text.size(), position + kPiece);
    if (pieceEnd < text.size() && text[pieceEnd - 1].isHighSurrogate()) ++pieceEnd;
    const QByteArray utf8 = text.mid(position, pieceEnd - position).toUtf8();
    const std::string cp932 = Utf8ToCp932(std::string_view(utf8.constData(), utf8.size()));
    std::size_t byte = 0;
    while (position < pieceEnd && offset > 0) {
      const QChar c = text[position];
      const qsizetype units = c.isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
      if (c != u'\n') {
        // The character's width in the joined CP932 text, as the run's conversion gave it.
        const std::size_t width =
            byte < cp932.size() ? CharLength(std::string_view(cp932).substr(byte)) : 1;
        byte += width;
        offset -= std::min(offset, width);
      } else {
        ++byte;  // a line break converts to one byte of its own here, but not in the run
      }
      position += units;
    }
  }
  return position;
}

}  // namespace zanvel::ui
