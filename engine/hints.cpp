// Dropped text: the characters a Japanese sentence normally holds, and the hints for the rest.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/internal/hints.h"
#include "engine/internal/keywords.h"
#include "engine/keywords.h"
#include "engine/number.h"
#include "engine/romaji.h"
#include "platform/cp932.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

// What a sentence holds besides numbers and words, in UTF-8, space-separated.
constexpr std::string_view kParticles = "と を の で から に は が へ より も や";
constexpr std::string_view kPunctuation =
    "、 。 ， ． ・ ！ ？ 「 」 （ ） , . ! ? ( ) \" ' ｡ ､ ･ ｢ ｣";
constexpr std::string_view kWideSpace = "　";
// The hiragana of the half-width katakana A6 to DD, in order (ｰ is the long vowel mark).
constexpr std::string_view kHalfWidthKana =
    "をぁぃぅぇぉゃゅょっーあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや"
    "ゆよらりるれろわん";
// Particles as typed without an input method, beyond their kana's own romaji: は, へ and を as
// they are said.
constexpr std::string_view kSpokenParticles = "wa:は e:へ o:を";

// How a hint is found.
enum class HintRule {
  Attempt,          // an unread group equal to one of the row's attempts
  KanjiNumeral,     // an unread group of the row's characters only
  Sign,             // a number that is only a minus sign
  SignAfterNumber,  // a negative number directly behind another number
  Exponent,         // an "E" between two numbers, without the sign that makes it an exponent
  Spelled,          // romaji or kana that spell a word (or a particle) written otherwise
  Near,             // kana or kanji one edit away from a word
  AfterWord,        // kana directly behind a word that are none of its endings
  KanaNumeral,      // an unread group of hiragana that spells numbers (じゅう, さん)
  Harmless,         // quiet behind a value or a word: units and polite endings
};
constexpr int kHintRules = static_cast<int>(HintRule::Harmless) + 1;

struct HintRow {
  HintRule rule;
  // For Attempt rows: what users write, space-separated (letters in lower case; full-width
  // letters and upper case are matched too). For KanjiNumeral: the characters. For an
  // AfterWord row: the word and the kana after it that the row is about ("乗じ"); the row
  // without attempts is the general one.
  std::string_view attempts;
  // Short Japanese; "{}" stands for the word (for AfterWord: the word, then the kana).
  std::string_view text;
};

// The hints, one table.
constexpr HintRow kHints[] = {
    {HintRule::Attempt, "+ ＋ プラス plus", "足し算は「たす」"},
    {HintRule::Attempt, "マイナス ー ‐ minus", "引き算は「ひく」"},
    {HintRule::Attempt, "× * ＊ x times", "掛け算は「かける」"},
    {HintRule::Attempt, "÷ / ／", "割り算は「わる」"},
    {HintRule::Attempt, "^ ＾ pow", "累乗は「乗」: 2 の 3 乗"},
    {HintRule::Attempt, "√ ルート sqrt root", "平方根は「平方根」"},
    {HintRule::Attempt, "% ％ パーセント",
     "百分率は「100 で わる」: 200 に 10 を かけて 100 で わる"},
    {HintRule::Attempt, "mod", "余りは「余り」"},
    {HintRule::Attempt, "= ＝ イコール", "「=」は要りません: 答えはスタックの一番上"},
    {HintRule::Attempt, "π パイ pi", "円周率は「円周率」"},
    {HintRule::Attempt, "sin サイン", "正弦は「正弦」"},
    {HintRule::Attempt, "cos コサイン", "余弦は「余弦」"},
    {HintRule::Attempt, "tan タンジェント", "正接は「正接」"},
    {HintRule::Attempt, "度", "角度は「°」: 30 ° の 正弦"},
    {HintRule::Attempt, "立方根", "立方根は「3 乗根」: 8 の 3 乗根"},
    {HintRule::Attempt, "立方", "立方は「3 乗」: 2 の 3 乗"},
    {HintRule::Attempt, "半分", "半分は「2 で わる」"},
    {HintRule::Attempt, "分", "分数は「わる」: 3分の1 は 1 を 3 で わる"},
    {HintRule::Attempt, "log", "常用対数は「常用対数」"},
    {HintRule::Attempt, "ln", "自然対数は「自然対数」"},
    {HintRule::Attempt, "exp", "指数は「指数」"},
    {HintRule::KanjiNumeral, "〇一二三四五六七八九十百千万億零",
     "漢数字は読めません: 3 のように数字で"},
    {HintRule::KanaNumeral,
     "いち に さん よん し ご ろく なな しち はち きゅう く じゅう ひゃく びゃく ぴゃく せん ぜん "
     "まん れい ぜろ",
     "かなの数は読めません: 3 のように数字で"},
    {HintRule::Harmless, "円 個 つ ください いくつ ですか です", ""},
    {HintRule::Sign, "", "引き算は「ひく」。負の数は -3 のように数字を続けて"},
    {HintRule::SignAfterNumber, "", "「-」は負の数の符号: 引き算は「ひく」"},
    {HintRule::Exponent, "", "指数は 1E+3 のように符号を付けて"},
    {HintRule::Spelled, "", "「{}」と書きます"},
    {HintRule::Near, "", "「{}」のことですか"},
    {HintRule::AfterWord, "乗じ", "「乗」は累乗です。掛け算は「かける」"},
    {HintRule::AfterWord, "除し", "割り算は「わる」"},
    {HintRule::AfterWord, "減じ", "引き算は「ひく」"},
    {HintRule::AfterWord, "", "「{}」の後の「{}」は読みません"},
};

// What each warning about a sentence says, and what it suggests instead; "{}" stands for what
// the warning fills in, in order.
struct LintRow {
  LintKind kind;
  std::string_view text;
  std::string_view hint;
};

constexpr LintRow kLints[] = {
    {LintKind::Unread, "読めない文字", ""},
    {LintKind::Infix, "「{}」は二つの数の後に置きます", "「{}」と書きます"},
    {LintKind::MinusAfterNumber, "「-」は負の数の符号: 引き算は「ひく」", "「{}」と書きます"},
    {LintKind::Factorial, "「!」は読みません: 階乗は「階乗」", "「{}」と書きます"},
    {LintKind::MiddleDot, "「・」は読みません: 掛け算は「かける」", "「{}」と書きます"},
    {LintKind::ListComma, "「{}」は一つの数 {} です: 「、」は桁の区切り",
     "「{}」のように空白で区切ります"},
    {LintKind::Wari, "「{}」は {} で割ります: 割合ではありません", "「{}」と書きます"},
    {LintKind::Reversed, "「{}」は書いた順に {} です: 助詞は順序を変えません", "「{}」と書きます"},
    {LintKind::NumberAfterWord, "最後の「{}」が答えになります: 計算の後の数は積まれるだけです",
     "「{}」は消します"},
    {LintKind::RemainderAfterDivision,
     "「{}」は二つの数を取ります: 割り算の後には一つしか残りません", "「{}」と書きます"},
    {LintKind::UnclosedComment, "「{」が閉じていません: その後ろはすべて注釈です",
     "注釈は「}」で閉じます"},
    {LintKind::NumberAcrossLines, "行がつながって一つの数 {} になります",
     "行の終わりに空白を入れます"},
    {LintKind::LostCharacter, "文字コードにない文字です（読みません）", ""},
    {LintKind::Encoding, "読めない文字が多くあります: 文字コードが違うのかもしれません",
     "--encoding で入力の文字コードを指定します"},
};

// Groups longer than this (in bytes) get no hint: no word or attempt is nearly that long.
constexpr std::size_t kLongestHinted = 32;
// A group has to be at least this many characters to be taken as a misspelt word.
constexpr std::size_t kShortestNear = 3;

std::vector<std::string_view> Split(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const std::size_t space = list.find(' ');
    if (space != 0) items.push_back(list.substr(0, space));
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return items;
}

unsigned CharCode(std::string_view text) {
  const unsigned first = static_cast<unsigned char>(text[0]);
  if (CharLength(text) == 1) return first;
  return first * 256u + static_cast<unsigned char>(text[1]);
}

// The characters of a CP932 text as codes (one byte, or lead byte × 256 + trail byte).
std::vector<unsigned> Codes(std::string_view text) {
  std::vector<unsigned> codes;
  while (!text.empty()) {
    codes.push_back(CharCode(text));
    text.remove_prefix(CharLength(text));
  }
  return codes;
}

// Katakana as hiragana (CP932 83 40..83 93 are ァ..ン, 82 9F..82 F1 are ぁ..ん, the same
// order); every other character as it is.
std::string ToHiragana(std::string_view text) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const unsigned code = CharCode(rest);
    if (code >= 0x8340 && code <= 0x8393 && code != 0x837F) {
      const unsigned index = code - 0x8340 - (code > 0x837F ? 1 : 0);
      const unsigned hiragana = 0x829F + index;
      out += static_cast<char>(hiragana >> 8);
      out += static_cast<char>(hiragana & 0xFF);
    } else {
      out.append(rest.substr(0, CharLength(rest)));
    }
    rest.remove_prefix(CharLength(rest));
  }
  return out;
}

// ASCII and full-width letters as lower-case ASCII.
std::string ToAsciiLower(std::string_view text) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const unsigned code = CharCode(rest);
    if (code < 0x80) {
      out += static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
    } else if (code >= 0x8260 && code <= 0x8279) {  // Ａ..Ｚ
      out += static_cast<char>('a' + (code - 0x8260));
    } else if (code >= 0x8281 && code <= 0x829A) {  // ａ..ｚ
      out += static_cast<char>('a' + (code - 0x8281));
    }
    rest.remove_prefix(CharLength(rest));
  }
  return out;
}

// Whether two code sequences are exactly one edit apart (one character inserted, removed or
// replaced).
bool OneEditApart(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  const std::vector<unsigned>& longer = a.size() >= b.size() ? a : b;
  const std::vector<unsigned>& shorter = a.size() >= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i])
    ++i;
  if (longer.size() == shorter.size()) {
    // One replacement: the rest after the first difference is equal.
    return i < shorter.size() &&
           std::equal(shorter.begin() + static_cast<std::ptrdiff_t>(i) + 1, shorter.end(),
                      longer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  // One insertion into the shorter at i.
  return std::equal(shorter.begin() + static_cast<std::ptrdiff_t>(i), shorter.end(),
                    longer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
}

// A row's text with "{}" replaced: the first by `first`, any later one by `second`.
std::string Fill(std::string_view text, std::string_view first, std::string_view second = {}) {
  std::string out;
  bool firstDone = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "{}") {
      out += firstDone ? second : first;
      firstDone = true;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One way a word is written, as the hints compare it.
struct Form {
  std::string text;     // CP932
  std::string utf8;     // as the hint shows it
  std::string reading;  // CP932 hiragana
  std::string romaji;   // RomajiKey
  std::vector<unsigned> textCodes, readingCodes;
};

struct Attempt {
  std::string text;  // CP932, or lower-case ASCII for letters
  const HintRow* row;
};

// The tables above in CP932, and the words' forms, built once on first use.
struct Tables {
  std::vector<std::string> particles;                               // CP932, longest first
  std::vector<std::pair<std::string, std::string>> particleRomaji;  // RomajiKey, UTF-8 particle
  std::array<CharClass, 256> singleByte{};
  std::vector<unsigned> punctuation;  // two-byte codes
  unsigned wideSpace = 0;
  std::vector<Attempt> attempts;
  std::vector<unsigned> kanjiNumerals;
  std::vector<std::string> kanaNumerals;       // CP932
  std::vector<std::string> harmless;           // CP932, with the particles: what may stand beside
  std::array<std::string, 256> halfWidthKana;  // CP932 hiragana (or ー) of A6..DD
  std::array<std::vector<std::string>, kKeywordCount + 1> endings;  // CP932
  std::vector<Form> forms;
  std::vector<const HintRow*> afterWordRows;  // with their attempts in CP932
  std::vector<std::string> afterWordAttempts;
  const HintRow* generalAfterWord = nullptr;
  std::array<const HintRow*, kHintRules> byRule{};  // the last row of each rule

  Tables() {
    for (std::string_view p : Split(kParticles)) {
      particles.push_back(Utf8ToCp932(p));
      particleRomaji.emplace_back(RomajiKey(HiraganaToRomaji(p)), std::string(p));
    }
    for (std::string_view pair : Split(kSpokenParticles)) {
      const std::size_t colon = pair.find(':');
      particleRomaji.emplace_back(RomajiKey(pair.substr(0, colon)),
                                  std::string(pair.substr(colon + 1)));
    }
    std::stable_sort(
        particles.begin(), particles.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });

    for (unsigned b = 0; b < 256; ++b) {
      CharClass c = CharClass::Other;
      if (b == ' ' || (b >= '\t' && b <= '\r')) {
        c = CharClass::Space;
      } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
        c = CharClass::Letter;
      } else if (b >= 0xA6 && b <= 0xDF) {
        c = CharClass::HalfWidthKana;
      }
      singleByte[b] = c;
    }
    for (std::string_view mark : Split(kPunctuation)) {
      const std::string cp932 = Utf8ToCp932(mark);
      if (cp932.size() == 1) {
        singleByte[static_cast<unsigned char>(cp932[0])] = CharClass::Punctuation;
      } else {
        punctuation.push_back(CharCode(cp932));
      }
    }
    wideSpace = CharCode(Utf8ToCp932(kWideSpace));
    const std::vector<unsigned> kana = Codes(Utf8ToCp932(kHalfWidthKana));
    for (std::size_t i = 0; i < kana.size(); ++i) {
      const std::string c{static_cast<char>(kana[i] >> 8), static_cast<char>(kana[i] & 0xFF)};
      halfWidthKana[0xA6 + i] = c;
    }

    for (const HintRow& row : kHints) {
      byRule[static_cast<int>(row.rule)] = &row;
      switch (row.rule) {
        case HintRule::Attempt:
          for (std::string_view a : Split(row.attempts)) {
            const std::string cp932 = Utf8ToCp932(a);
            const bool letters = ClassOfCp932(cp932) == CharClass::Letter;
            attempts.push_back({letters ? ToAsciiLower(cp932) : cp932, &row});
          }
          break;
        case HintRule::KanjiNumeral:
          kanjiNumerals = Codes(Utf8ToCp932(row.attempts));
          break;
        case HintRule::KanaNumeral:
          for (std::string_view a : Split(row.attempts))
            kanaNumerals.push_back(Utf8ToCp932(a));
          break;
        case HintRule::Harmless:
          for (std::string_view a : Split(row.attempts))
            harmless.push_back(Utf8ToCp932(a));
          break;
        case HintRule::AfterWord:
          if (row.attempts.empty()) {
            generalAfterWord = &row;
          } else {
            afterWordRows.push_back(&row);
            afterWordAttempts.push_back(Utf8ToCp932(row.attempts));
          }
          break;
        default:
          break;
      }
    }

    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      const WordInfo word = Word(code);
      for (std::string_view e : Split(word.endings))
        endings[code].push_back(Utf8ToCp932(e));
      std::sort(endings[code].begin(), endings[code].end(),
                [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
      // A keyword that begins with a digit is never reached: the number comes first.
      if (!KeywordIsRead(code)) continue;
      const std::vector<WordForm> all = WordForms(code);
      // A verb's bare stem (the ひ of 引) is no word by itself.
      for (std::size_t i = word.endings.empty() ? 0 : 1; i < all.size(); ++i) {
        Form f;
        f.text = Utf8ToCp932(all[i].text);
        f.utf8 = all[i].text;
        f.reading = Utf8ToCp932(all[i].reading);
        f.romaji = RomajiKey(all[i].romaji);
        f.textCodes = Codes(f.text);
        f.readingCodes = Codes(f.reading);
        forms.push_back(std::move(f));
      }
    }
  }

  CharClass ClassOfCp932(std::string_view text) const {
    const unsigned code = CharCode(text);
    if (code < 0x100) return singleByte[code];
    if (code == wideSpace) return CharClass::Space;
    if (std::find(punctuation.begin(), punctuation.end(), code) != punctuation.end()) {
      return CharClass::Punctuation;
    }
    if (code >= 0x829F && code <= 0x82F1) return CharClass::Hiragana;
    if ((code >= 0x8340 && code <= 0x8396 && code != 0x837F) || code == 0x815B) {
      return CharClass::Katakana;
    }
    if ((code >= 0x8260 && code <= 0x8279) || (code >= 0x8281 && code <= 0x829A)) {
      return CharClass::Letter;
    }
    // 々 〆 〇, the two kanji levels and the vendor kanji.
    if ((code >= 0x8158 && code <= 0x815A) || (code >= 0x889F && code <= 0x9FFC) ||
        (code >= 0xE040 && code <= 0xEAA4) || (code >= 0xED40 && code <= 0xEEFC) ||
        (code >= 0xFA40 && code <= 0xFC4B)) {
      return CharClass::Kanji;
    }
    return CharClass::Other;
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// Whether the text is made of items of the lists and nothing else (and not empty).
bool MadeOf(std::string_view text, const std::vector<std::string>& items,
            const std::vector<std::string>& more = {}) {
  // Called for short texts only; a sentence's particles stand one or two together.
  if (text.empty()) return false;
  // On the stack for the short texts asked about, once per group read: no allocation.
  std::array<char, kLongestHinted + 1> small{};
  std::vector<char> large;
  char* reachable = small.data();
  if (text.size() >= small.size()) {
    large.assign(text.size() + 1, 0);
    reachable = large.data();
  }
  reachable[0] = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!reachable[i]) continue;
    for (const std::vector<std::string>* list : {&items, &more}) {
      for (const std::string& p : *list) {
        if (text.substr(i).starts_with(p)) reachable[i + p.size()] = 1;
      }
    }
  }
  return reachable[text.size()] != 0;
}

// Whether the text is particles and nothing else.
bool AllParticles(const Tables& t, std::string_view text) {
  return MadeOf(text, t.particles);
}

// Units and polite endings, possibly among particles (「いくつですか」, 「円」), where a value
// or a word stands somewhere before them.
bool Harmless(const Tables& t, const DroppedGroup& group, std::string_view core) {
  if (!group.afterValue || core.size() > kLongestHinted) return false;
  bool any = false;
  for (const std::string& h : t.harmless)
    any = any || core.find(h) != std::string_view::npos;
  return any && MadeOf(core, t.harmless, t.particles);
}

// Half-width katakana as hiragana, the voicing marks ﾞ and ﾟ joined to the kana before them
// (CP932 hiragana put the voiced kana right behind the plain one, the half-voiced next).
std::string HalfWidthToHiragana(const Tables& t, std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool voiced = b == 0xDE, halfVoiced = b == 0xDF;
    if ((voiced || halfVoiced) && out.size() >= 2) {
      const unsigned last = static_cast<unsigned char>(out[out.size() - 2]) * 256u +
                            static_cast<unsigned char>(out.back());
      // か..ち (every other code), つ, て, と take a voiced mark; は..ほ (every third) both.
      const bool kaToDo = (last >= 0x82A9 && last <= 0x82BF && (last - 0x82A9) % 2 == 0) ||
                          last == 0x82C2 || last == 0x82C4 || last == 0x82C6;
      const bool haToHo = last >= 0x82CD && last <= 0x82D9 && (last - 0x82CD) % 3 == 0;
      if ((voiced && (kaToDo || haToHo)) || (halfVoiced && haToHo)) {
        out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) + (voiced ? 1 : 2));
        continue;
      }
    }
    if (b >= 0xA6 && b <= 0xDD) {
      out += t.halfWidthKana[b];
    } else {
      out += ch;
    }
  }
  return out;
}

// The longest run of particles at the front of the text (whole characters), possibly 0.
std::size_t LeadingParticles(const Tables& t, std::string_view text) {
  std::size_t n = 0;
  for (bool found = true; found && n < text.size();) {
    found = false;
    for (const std::string& p : t.particles) {
      if (text.substr(n).starts_with(p)) {
        n += p.size();
        found = true;
        break;
      }
    }
  }
  return n;
}

std::string FromRow(const Tables& t, HintRule rule, std::string_view first = {},
                    std::string_view second = {}) {
  return Fill(t.byRule[static_cast<int>(rule)]->text, first, second);
}

const HintRow* FindAttempt(const Tables& t, std::string_view key) {
  for (const Attempt& a : t.attempts) {
    if (a.text == key) return a.row;
  }
  return nullptr;
}

// Kana (as hiragana) or kanji that spell a word, or come within one edit of one.
std::string SpelledOrNear(const Tables& t, std::string_view text, bool kana) {
  if (text.size() > kLongestHinted) return {};
  const std::string key = kana ? ToHiragana(text) : std::string(text);
  if (kana) {
    for (const Form& f : t.forms) {
      if (f.reading == key && f.text != text) return FromRow(t, HintRule::Spelled, f.utf8);
    }
  }
  const std::vector<unsigned> codes = Codes(key);
  if (codes.size() < kShortestNear) return {};
  for (const Form& f : t.forms) {
    const std::vector<unsigned>& word = kana ? f.readingCodes : f.textCodes;
    if (word.size() >= 2 && OneEditApart(codes, word)) {
      return FromRow(t, HintRule::Near, f.utf8);
    }
  }
  return {};
}

std::string LetterHint(const Tables& t, const DroppedGroup& group) {
  if (group.text.size() > kLongestHinted) return {};
  const std::string key = ToAsciiLower(group.text);
  if (key == "e" && group.afterNumber && group.beforeNumber) return FromRow(t, HintRule::Exponent);
  if (const HintRow* row = FindAttempt(t, key)) return std::string(row->text);
  const std::string romaji = RomajiKey(key);
  for (const auto& [spelled, particle] : t.particleRomaji) {
    if (spelled == romaji) return FromRow(t, HintRule::Spelled, particle);
  }
  for (const Form& f : t.forms) {
    if (f.romaji == romaji) return FromRow(t, HintRule::Spelled, f.utf8);
  }
  return {};
}

std::string AfterWordHint(const Tables& t, OperationCode word, std::string_view kana) {
  const std::string_view keyword = KeywordCp932(word);
  for (std::size_t i = 0; i < t.afterWordRows.size(); ++i) {
    const std::string& attempt = t.afterWordAttempts[i];
    if (attempt.starts_with(keyword) && kana.starts_with(attempt.substr(keyword.size()))) {
      return std::string(t.afterWordRows[i]->text);
    }
  }
  return Fill(t.generalAfterWord->text, KeywordUtf8(word), Cp932ToUtf8(kana));
}

void Add(DroppedGroupReading& r, std::size_t begin, std::size_t end, bool quiet,
         std::string hint = {}) {
  if (begin == end) return;
  r.parts[r.count++] = {begin, end, quiet, std::move(hint)};
}

DroppedGroupReading ReadHiragana(const Tables& t, const DroppedGroup& group) {
  DroppedGroupReading r;
  const std::string_view text = group.text;
  std::size_t start = 0;
  if (group.afterWord != 0) {
    for (const std::string& e : t.endings[group.afterWord]) {  // longest first
      if (text.starts_with(e)) {
        start = e.size();
        break;
      }
    }
  }
  Add(r, 0, start, true);
  const std::string_view core = text.substr(start);
  if (core.empty()) return r;
  if (core.size() <= kLongestHinted && (AllParticles(t, core) || Harmless(t, group, core))) {
    Add(r, start, text.size(), true);
    return r;
  }
  // Numbers spelt in kana (じゅう, さんびゃく), before they are taken for a word one edit away.
  if (core.size() >= 4 && core.size() <= kLongestHinted && MadeOf(core, t.kanaNumerals)) {
    Add(r, start, text.size(), false, FromRow(t, HintRule::KanaNumeral));
    return r;
  }
  if (std::string hint = SpelledOrNear(t, core, true); !hint.empty()) {
    Add(r, start, text.size(), false, std::move(hint));
    return r;
  }
  // Particles in front of what spells a word (「をたあす」) are quiet.
  if (core.size() <= kLongestHinted) {
    const std::size_t particles = LeadingParticles(t, core);
    if (particles > 0 && particles < core.size()) {
      if (std::string hint = SpelledOrNear(t, core.substr(particles), true); !hint.empty()) {
        Add(r, start, start + particles, true);
        Add(r, start + particles, text.size(), false, std::move(hint));
        return r;
      }
    }
  }
  std::string hint;
  if (group.afterWord != 0 && start == 0 && core.size() <= kLongestHinted) {
    hint = AfterWordHint(t, group.afterWord, core);
  }
  Add(r, start, text.size(), false, std::move(hint));
  return r;
}

std::string UnreadHint(const Tables& t, const DroppedGroup& group) {
  if (group.text.size() > kLongestHinted) return {};
  switch (group.kind) {
    case CharClass::Letter:
      return LetterHint(t, group);
    case CharClass::Katakana:
      if (const HintRow* row = FindAttempt(t, group.text)) return std::string(row->text);
      return SpelledOrNear(t, group.text, true);
    case CharClass::Kanji: {
      const std::vector<unsigned> codes = Codes(group.text);
      const bool numerals = std::all_of(codes.begin(), codes.end(), [&](unsigned c) {
        return std::find(t.kanjiNumerals.begin(), t.kanjiNumerals.end(), c) !=
               t.kanjiNumerals.end();
      });
      if (numerals) return FromRow(t, HintRule::KanjiNumeral);
      if (const HintRow* row = FindAttempt(t, group.text)) return std::string(row->text);
      return SpelledOrNear(t, group.text, false);
    }
    case CharClass::HalfWidthKana: {
      const std::string kana = HalfWidthToHiragana(t, group.text);
      for (const Attempt& a : t.attempts) {
        if (ToHiragana(a.text) == kana) return std::string(a.row->text);
      }
      for (const Form& f : t.forms) {
        if (f.reading == kana) return FromRow(t, HintRule::Spelled, f.utf8);
      }
      return SpelledOrNear(t, kana, true);
    }
    default:
      if (const HintRow* row = FindAttempt(t, group.text)) return std::string(row->text);
      return {};
  }
}

}  // namespace

CharClass ClassOf(std::string_view text) {
  // ASCII white space without the tables, which need the converter: a column of numbers is
  // read without loading it.
  const char c = text[0];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return CharClass::Space;
  return GetTables().ClassOfCp932(text);
}

DroppedGroupReading ReadDroppedGroup(const DroppedGroup& group) {
  if (group.kind == CharClass::Space || group.kind == CharClass::Punctuation) {
    DroppedGroupReading r;
    Add(r, 0, group.text.size(), true);
    return r;
  }
  const Tables& t = GetTables();
  if (group.kind == CharClass::Hiragana) return ReadHiragana(t, group);
  DroppedGroupReading r;
  if (group.kind == CharClass::Kanji && Harmless(t, group, group.text)) {
    Add(r, 0, group.text.size(), true);
    return r;
  }
  Add(r, 0, group.text.size(), false, UnreadHint(t, group));
  return r;
}

namespace {

// The text of a rule's last row, without the tables (which need the converter).
std::string_view RuleText(HintRule rule) {
  std::string_view text;
  for (const HintRow& row : kHints) {
    if (row.rule == rule) text = row.text;
  }
  return text;
}

}  // namespace

std::string NumberHint(std::string_view numberText, bool malformed, bool afterNumber) {
  const std::size_t signLength = SignLength(numberText);
  if (signLength == 0) return {};
  if (malformed && numberText.size() == signLength) return std::string(RuleText(HintRule::Sign));
  if (!malformed && afterNumber) return std::string(RuleText(HintRule::SignAfterNumber));
  return {};
}

const LintRow& RowOf(LintKind kind) {
  for (const LintRow& row : kLints) {
    if (row.kind == kind) return row;
  }
  return kLints[0];
}

std::string LintText(LintKind kind, std::string_view first, std::string_view second) {
  return Fill(RowOf(kind).text, first, second);
}

std::string LintHint(LintKind kind, std::string_view first, std::string_view second) {
  return Fill(RowOf(kind).hint, first, second);
}

}  // namespace zanvel
