// One pass over the RTF bytes with a stack of group states: each '{' copies
// the state, each '}' returns to the one before. Text bytes wait in a buffer
// until the next control word, brace or Unicode escape, so the bytes of a
// double-byte character, written as two \'hh escapes, decode together.
#include "core/interchange/RtfReader.h"

#include "core/interchange/RtfCodePages.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

// The base state that run() pushes counts too, so 999 nested groups get a state of their own.
// Deeper ones are only counted in overflow_.
constexpr std::size_t kMaximumGroupDepth = 1000;
constexpr int kDecimalNumbers = 0;
constexpr QChar kParagraphLine(0x2028);

enum class RtfDestination {
  text,
  skip,
  fontTable,
  colorTable,
  listTable,
  listOverrideTable,
  fieldInstruction,
  // An embedded object: only its \result is read.
  object,
  // \pn: the older paragraph numbering, which describes the enclosing
  // paragraph.
  legacyList,
};

struct RtfCharacterState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  // -1 until \f is read, and again after \plain; codePage() and runStyle() then use the \deff
  // font.
  int font = -1;
  int color = 0;
  std::optional<int> halfPoints;
};

struct RtfLegacyList {
  bool bullet = false;
  bool decimal = false;
  int level = 0;
};

struct RtfParagraphState {
  bool inTable = false;
  int listOverride = 0;
  int listLevel = 0;
  std::optional<RtfLegacyList> legacy;
};

// What a group may change and must lose at its closing brace. openGroup() copies it whole, so a
// new member here is inherited by inner groups. What has to outlive a group, such as the font,
// colour and list tables, is kept in RtfParser instead.
struct RtfGroupState {
  RtfDestination destination = RtfDestination::text;
  RtfCharacterState character;
  RtfParagraphState paragraph;
  int unicodeSkip = 1;
  // Index into RtfParser::fields_, or -1 outside a field. The \fldinst and \fldrslt groups both
  // inherit it from their \field group, which is how a result finds its own instruction.
  int field = -1;
  std::optional<QString> link;
};

struct RtfFont {
  bool fixed = false;
  int charset = 0;
  QString name;
};

bool rtfIsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool rtfIsDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool monospacedName(const QString& name) {
  for (const char* word : {"mono", "courier", "consolas", "menlo", "monaco", "fixed"})
    if (name.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
  return false;
}

// The address of a HYPERLINK field instruction: its first argument that is
// no switch (switches \l, \o, \t and \m take one argument each); a local
// anchor (\l) alone is no address.
std::optional<QString> hyperlinkTarget(const QString& instruction) {
  QStringView rest = QStringView(instruction).trimmed();
  if (!rest.startsWith(u"HYPERLINK", Qt::CaseInsensitive)) return std::nullopt;
  rest = rest.mid(9);
  std::vector<QString> tokens;
  while (!rest.isEmpty()) {
    rest = rest.trimmed();
    if (rest.isEmpty()) break;
    qsizetype end = 0;
    QString token;
    // A quoted argument may hold spaces. For "a b" the closing quote is at 4, mid(1, 3) gives a b,
    // and end moves to 5, past the quote. Without a closing quote the rest of the instruction is
    // the token.
    if (rest.front() == u'"') {
      end = rest.indexOf(u'"', 1);
      if (end < 0) end = rest.size();
      token = rest.mid(1, end - 1).toString();
      ++end;
    } else {
      while (end < rest.size() && !rest[end].isSpace()) ++end;
      token = rest.left(end).toString();
    }
    tokens.push_back(token);
    // With no closing quote end is one past the size, so it is capped before the cut.
    rest = rest.mid(std::min(end, rest.size()));
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const QString& token = tokens[i];
    if (token.startsWith(u'\\')) {
      // Steps over the switch's argument as well, so that \l "top" yields no address instead of
      // top.
      if (token.size() == 2 && QStringView(u"lotm").contains(token[1].toLower())) ++i;
      continue;
    }
    if (!token.isEmpty()) return token;
  }
  return std::nullopt;
}

class RtfParser {
public:
  explicit RtfParser(QByteArrayView data) : data_(data) {}

  // Runs once per parser, since document_ is moved out at the end. The base state is pushed first
  // so that state() has an element to return even for text outside all braces.
  RichTextDocument run() {
    stack_.emplace_back();
    while (position_ < data_.size()) {
      const char c = data_[position_];
      if (c == '{') {
        ++position_;
        openGroup();
      } else if (c == '}') {
        ++position_;
        closeGroup();
      } else if (c == '\\') {
        ++position_;
        readControl();
      } else {
        ++position_;
        // Raw line breaks only wrap the RTF source and carry no text. They also leave the waiting
        // bytes together, so a wrapped line does not split a double-byte character.
        if (c == '\r' || c == '\n') continue;
        textByte(c);
      }
    }
    // Data that ends without a closing brace may leave bytes waiting. They must become runs before
    // finishDocument() looks at runs_.
    flushBytes();
    finishDocument();
    return std::move(document_);
  }

private:
  RtfGroupState& state() { return stack_.back(); }

  void openGroup() {
    flushBytes();
    skipFallback_ = 0;
    // Once one group is over the limit, each deeper one is counted too, so that closeGroup() can
    // pair the braces and return to the right state.
    if (overflow_ > 0 || stack_.size() >= kMaximumGroupDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(stack_.back());
    starred_ = false;
  }

  void closeGroup() {
    flushBytes();
    skipFallback_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    // Saves a last colour that has no closing semicolon. After a normal \blue0; finishColor() has
    // already cleared given, so no extra entry is added.
    if (state().destination == RtfDestination::colorTable && color_.given) finishColor();
    // A stray closing brace must not remove the base state, as state() needs a non-empty stack.
    if (stack_.size() > 1) stack_.pop_back();
  }

  bool skipping() const { return overflow_ > 0 || stack_.back().destination == RtfDestination::skip; }

  // ---- reading the control words and symbols ----

  void readControl() {
    if (position_ >= data_.size()) return;
    const char c = data_[position_];
    if (!rtfIsLetter(c)) {
      ++position_;
      readSymbol(c);
      return;
    }
    const qsizetype start = position_;
    while (position_ < data_.size() && rtfIsLetter(data_[position_]) && position_ - start < 32) ++position_;
    const QByteArrayView word = data_.sliced(start, position_ - start);
    std::optional<int> parameter;
    if (position_ < data_.size() && (data_[position_] == '-' || rtfIsDigit(data_[position_]))) {
      bool negative = data_[position_] == '-';
      if (negative) ++position_;
      long long value = 0;
      int digits = 0;
      while (position_ < data_.size() && rtfIsDigit(data_[position_])) {
        // Ten digits at most are used, so value stays below 10^10 and cannot overflow; further
        // digits are read but dropped. 9999999999 is then cut to 2147483647, whose negative also
        // fits an int.
        if (digits < 10) value = value * 10 + (data_[position_] - '0');
        ++digits;
        ++position_;
      }
      value = std::min<long long>(value, std::numeric_limits<int>::max());
      parameter = static_cast<int>(negative ? -value : value);
    }
    // One space after a control word is its delimiter and not text. A second space is text.
    if (position_ < data_.size() && data_[position_] == ' ') ++position_;
    // Handled before the overflow and fallback checks because the raw bytes may contain braces or
    // backslashes, which would upset the group count if they were parsed. The count is held
    // between 0 and the bytes left.
    if (word == "bin") {
      flushBytes();
      const qsizetype count = std::clamp<qsizetype>(parameter.value_or(0), 0, data_.size() - position_);
      position_ += count;
      return;
    }
    if (overflow_ > 0) return;
    // A whole control word, with its parameter, counts as one fallback character and has no
    // effect.
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    // Waiting bytes belong to the formatting and font in force before this word, so they are
    // turned into text before the word can change either.
    flushBytes();
    const bool starred = std::exchange(starred_, false);
    controlWord(word, parameter, starred);
  }

  void readSymbol(char c) {
    if (c == '\'') {
      if (position_ + 1 < data_.size()) {
        const int high = hexValue(data_[position_]);
        const int low = hexValue(data_[position_ + 1]);
        if (high >= 0 && low >= 0) {
          position_ += 2;
          textByte(static_cast<char>(high * 16 + low));
          return;
        }
      }
      return;
    }
    if (overflow_ > 0) return;
    if (c == '*') {
      starred_ = true;
      return;
    }
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    // These symbols add text or end the paragraph directly, so the bytes before them must come out
    // first. Escaped backslashes and braces join the buffer as ordinary bytes instead.
    if (c == '~' || c == '_' || c == '\r' || c == '\n') flushBytes();
    switch (c) {
    case '\\':
    case '{':
    case '}': textByte(c); return;
    case '~': appendText(QString(QChar(0x00A0))); return;
    case '_': appendText(QString(QChar(0x2011))); return;
    // A backslash before a line break acts as \par. With CR LF only the CR is taken here; run()
    // drops the LF, so one paragraph ends and not two.
    case '\r':
    case '\n':
      flushBytes();
      endParagraph();
      return;
    default: return;
    }
  }

  // Gives one byte to whatever the current group collects. Destinations without a case here, such
  // as the list tables, take their meaning from control words alone and lose their text.
  void textByte(char c) {
    if (overflow_ > 0) return;
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    switch (state().destination) {
    case RtfDestination::text:
      // The code page is fixed at the first byte. A font can only change through a control word or
      // a brace, and both flush, so the buffer never mixes code pages.
      if (pending_.isEmpty()) pendingCodePage_ = codePage();
      pending_.append(c);
      return;
    case RtfDestination::fontTable:
      if (c == ';') {
        fontEntry_ = -1;
      } else if (fontEntry_ >= 0) {
        fonts_[fontEntry_].name += QLatin1Char(c);
      }
      return;
    case RtfDestination::colorTable:
      // The semicolon ends an entry. In \colortbl;\red255\green0\blue0; the first one stores an
      // empty entry 0 and the second stores red as entry 1, the number \cf1 refers to.
      if (c == ';') finishColor();
      return;
    case RtfDestination::fieldInstruction:
      if (state().field >= 0) fields_[static_cast<std::size_t>(state().field)] += QLatin1Char(c);
      return;
    default: return;
    }
  }

  // Tries the run's font, then the \deff font if the run has none. An unlisted font, or a
  // character set for which ofCharset() gives 0, leaves the document's code page.
  int codePage() {
    if (const int font = state().character.font >= 0 ? state().character.font : defaultFont_; font >= 0) {
      if (const auto found = fonts_.constFind(font); found != fonts_.constEnd())
        if (const int page = RtfCodePages::ofCharset(found->charset)) return page;
    }
    return documentCodePage_;
  }

  // Must run before the group state changes, because appendText() takes style and destination from
  // the state on top of the stack.
  void flushBytes() {
    if (pending_.isEmpty()) return;
    const QString text = RtfCodePages::decode(pending_, pendingCodePage_);
    pending_.clear();
    appendText(text);
  }

  void controlWord(QByteArrayView word, std::optional<int> parameter, bool starred) {
    RtfGroupState& current = state();
    const int value = parameter.value_or(1);
    // Destinations first: they decide what the rest of the group means.
    if (destinationWord(word, starred)) return;
    if (current.destination == RtfDestination::skip) return;
    if (current.destination == RtfDestination::fontTable) return fontTableWord(word, parameter);
    if (current.destination == RtfDestination::colorTable) {
      if (word == "red") color_.red = value;
      if (word == "green") color_.green = value;
      if (word == "blue") color_.blue = value;
      if (word == "red" || word == "green" || word == "blue") color_.given = true;
      return;
    }
    if (current.destination == RtfDestination::listTable) return listTableWord(word, parameter);
    if (current.destination == RtfDestination::listOverrideTable) {
      if (word == "listid") overrideList_ = value;
      // Relies on \listid coming before \ls in each override: the id is remembered and stored
      // under the \ls number when that arrives.
      if (word == "ls") listOverrides_.insert(value, overrideList_);
      return;
    }
    if (current.destination == RtfDestination::legacyList) return legacyListWord(word, parameter);
    if (current.destination == RtfDestination::object) {
      // Usually met in an inner group, so only that group becomes text and the rest of the object
      // stays unread.
      if (word == "result") current.destination = RtfDestination::text;
      return;
    }
    if (word == "u") {
      flushBytes();
      if (current.destination == RtfDestination::text) {
        appendText(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
      } else if (current.destination == RtfDestination::fieldInstruction && current.field >= 0) {
        fields_[static_cast<std::size_t>(current.field)] +=
            QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value));
      }
      skipFallback_ = std::max(0, current.unicodeSkip);
      return;
    }
    documentWord(word, parameter);
  }

  // Destinations and the groups that only change what is read.
  bool destinationWord(QByteArrayView word, bool starred) {
    RtfGroupState& current = state();
    // Inside skipped content no word may switch reading on again; otherwise a \fldrslt within a
    // header would turn its text into document text.
    if (current.destination == RtfDestination::skip) return true;
    static const QByteArrayView skipped[] = {
        "stylesheet",   "info",      "header",     "headerl",    "headerr",   "headerf",
        "footer",       "footerl",   "footerr",    "footerf",    "footnote",  "listtext",
        "pntext",       "pntxta",    "pntxtb",     "nonshppict", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl",   "rsidtbl",    "generator", "filetbl",
        "revtbl",       "pgdsctbl",  "annotation", "atnid",      "atnauthor", "txe",
        "xe",           "tc",        "objdata",    "objclass",   "template",  "userprops",
        "mmathPr",      "shpinst",
    };
    if (word == "fonttbl") {
      current.destination = RtfDestination::fontTable;
      return true;
    }
    if (word == "colortbl") {
      current.destination = RtfDestination::colorTable;
      color_ = {};
      return true;
    }
    if (word == "listtable") {
      current.destination = RtfDestination::listTable;
      return true;
    }
    if (word == "listoverridetable") {
      current.destination = RtfDestination::listOverrideTable;
      return true;
    }
    if (word == "pn") {
      current.destination = RtfDestination::legacyList;
      // The settings go to the enclosing group, since the \pn group closes before the paragraph's
      // text and its own state is lost with it.
      if (stack_.size() > 1) stack_[stack_.size() - 2].paragraph.legacy.emplace();
      return true;
    }
    if (word == "field") {
      // Each field gets a new string, so a field nested in another's result does not mix its
      // instruction with the outer one.
      fields_.emplace_back();
      current.field = static_cast<int>(fields_.size() - 1);
      return true;
    }
    if (word == "fldinst") {
      current.destination = RtfDestination::fieldInstruction;
      return true;
    }
    if (word == "fldrslt") {
      current.destination = RtfDestination::text;
      // The instruction must be complete by now, so \fldinst has to come before \fldrslt. Other
      // kinds of field give no link and their result is read as plain text.
      if (current.field >= 0) current.link = hyperlinkTarget(fields_[static_cast<std::size_t>(current.field)]);
      return true;
    }
    if (word == "object") {
      current.destination = RtfDestination::object;
      return true;
    }
    if (word == "pict") {
      // The picture leaves its mark while the destination is still text; its data is then skipped.
      // In an object outside \result the destination is not text, so no attachment is added.
      if (current.destination == RtfDestination::text) appendAttachment();
      current.destination = RtfDestination::skip;
      return true;
    }
    if (std::ranges::find(skipped, word) != std::end(skipped)) {
      current.destination = RtfDestination::skip;
      return true;
    }
    // An unknown destination marked as ignorable.
    if (starred && word != "shppict") {
      // Known destinations that also come with \*, such as \listtable, \fldinst and \pn, have
      // returned above. \shppict is let through so that the \pict inside it is seen.
      current.destination = RtfDestination::skip;
      return true;
    }
    return false;
  }

  void fontTableWord(QByteArrayView word, std::optional<int> parameter) {
    if (word == "f") {
      fontEntry_ = parameter.value_or(0);
      // \f starts an entry in the font table, whereas in the text it selects one. A number used
      // twice starts again from an empty font.
      fonts_[fontEntry_] = RtfFont{};
      return;
    }
    if (fontEntry_ < 0) return;
    RtfFont& font = fonts_[fontEntry_];
    if (word == "fmodern") font.fixed = true;
    if (word == "fprq" && parameter == 1) font.fixed = true;
    if (word == "fcharset") font.charset = parameter.value_or(0);
  }

  // Collects one list at a time: \list clears the levels, \listlevel adds one, \levelnfc sets its
  // format, and \listid stores a copy. The levels must therefore come before the \listid that
  // files them.
  void listTableWord(QByteArrayView word, std::optional<int> parameter) {
    if (word == "list") {
      listLevels_.clear();
    } else if (word == "listlevel") {
      listLevels_.push_back(kDecimalNumbers);
    } else if ((word == "levelnfc" || word == "levelnfcn") && !listLevels_.empty()) {
      listLevels_.back() = parameter.value_or(0);
    } else if (word == "listid") {
      lists_.insert(parameter.value_or(0), listLevels_);
    }
  }

  void legacyListWord(QByteArrayView word, std::optional<int> parameter) {
    if (stack_.size() < 2) return;
    std::optional<RtfLegacyList>& legacy = stack_[stack_.size() - 2].paragraph.legacy;
    if (!legacy) legacy.emplace();
    if (word == "pnlvlblt") legacy->bullet = true;
    if (word == "pnlvlbody") legacy->level = 0;
    // \pnlvl counts from 1 and RichTextList levels from 0, so \pnlvl3 gives 2.
    if (word == "pnlvl") legacy->level = std::clamp(parameter.value_or(1) - 1, 0, 8);
    if (word == "pndec") legacy->decimal = true;
    if (word == "pnucltr" || word == "pnlcltr" || word == "pnucrm" || word == "pnlcrm") legacy->decimal = false;
  }

  void documentWord(QByteArrayView word, std::optional<int> parameter) {
    RtfGroupState& current = state();
    RtfCharacterState& character = current.character;
    // A toggle without a parameter switches on; \b0 switches off.
    const bool on = parameter.value_or(1) != 0;
    if (word == "b")
      character.bold = on;
    else if (word == "i")
      character.italic = on;
    else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulwave" || word == "uldash" ||
             word == "uldashd" || word == "uldashdd" || word == "ulth" || word == "ulhwave" || word == "ulldash" ||
             word == "ulthd" || word == "ulthdash")
      character.underline = on;
    else if (word == "ulnone")
      character.underline = false;
    else if (word == "strike" || word == "striked")
      character.strikethrough = on;
    else if (word == "fs")
      character.halfPoints = parameter;
    else if (word == "f")
      character.font = parameter.value_or(0);
    else if (word == "cf")
      character.color = parameter.value_or(0);
    else if (word == "plain")
      character = RtfCharacterState{};
    else if (word == "pard")
      current.paragraph = RtfParagraphState{};
    else if (word == "intbl")
      current.paragraph.inTable = on;
    else if (word == "ls")
      current.paragraph.listOverride = parameter.value_or(0);
    else if (word == "ilvl")
      current.paragraph.listLevel = std::clamp(parameter.value_or(0), 0, 8);
    else if (word == "uc")
      current.unicodeSkip = std::clamp(parameter.value_or(1), 0, 16);
    else if (word == "ansicpg")
      documentCodePage_ = parameter.value_or(RtfCodePages::kWindowsLatin);
    else if (word == "mac")
      documentCodePage_ = 10000;
    else if (word == "pc")
      documentCodePage_ = 437;
    else if (word == "pca")
      documentCodePage_ = 850;
    else if (word == "deff")
      defaultFont_ = parameter.value_or(0);
    else if (word == "par" || word == "sect" || word == "page")
      endParagraph();
    else if (word == "cell")
      endCell();
    else if (word == "row")
      endRow();
    else if (word == "nestcell" || word == "nestrow")
      appendText(QString(kParagraphLine));
    else if (word == "line")
      appendText(QString(kParagraphLine));
    else if (word == "tab")
      appendText(QStringLiteral("\t"));
    else if (word == "emdash")
      appendText(QString(QChar(0x2014)));
    else if (word == "endash")
      appendText(QString(QChar(0x2013)));
    else if (word == "emspace")
      appendText(QString(QChar(0x2003)));
    else if (word == "enspace")
      appendText(QString(QChar(0x2002)));
    else if (word == "bullet")
      appendText(QString(QChar(0x2022)));
    else if (word == "lquote")
      appendText(QString(QChar(0x2018)));
    else if (word == "rquote")
      appendText(QString(QChar(0x2019)));
    else if (word == "ldblquote")
      appendText(QString(QChar(0x201C)));
    else if (word == "rdblquote")
      appendText(QString(QChar(0x201D)));
  }

  void finishColor() {
    // Packs the parts as 0xRRGGBB, so 255, 128, 0 gives 0xFF8000. An entry without colour words is
    // stored as empty and not left out, because \cf refers to entries by position.
    colors_.push_back(color_.given ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(
                                         (std::clamp(color_.red, 0, 255) << 16) |
                                         (std::clamp(color_.green, 0, 255) << 8) | std::clamp(color_.blue, 0, 255)))
                                   : std::nullopt);
    color_ = {};
  }

  // ---- the document ----

  RichTextRun runStyle() {
    const RtfGroupState& current = state();
    RichTextRun run;
    run.bold = current.character.bold;
    run.italic = current.character.italic;
    run.underline = current.character.underline;
    run.strikethrough = current.character.strikethrough;
    const int font = current.character.font >= 0 ? current.character.font : defaultFont_;
    if (const auto found = fonts_.constFind(font); found != fonts_.constEnd())
      run.fixedPitch = found->fixed || monospacedName(found->name);
    const int color = current.character.color;
    // Entry 0 stands for the default colour and an index past the table is ignored; both leave the
    // run without a colour.
    if (color > 0 && static_cast<std::size_t>(color) < colors_.size())
      run.color = colors_[static_cast<std::size_t>(color)];
    // \fs counts half points, so \fs23 gives 11.5.
    if (current.character.halfPoints && *current.character.halfPoints > 0)
      run.pointSize = *current.character.halfPoints / 2.0;
    run.link = current.link;
    return run;
  }

  void appendText(QString text) {
    // Checked here so that callers need not: a \tab or \emdash met in a field instruction, for
    // example, adds nothing to the document.
    if (state().destination != RtfDestination::text || overflow_ > 0) return;
    // What no paragraph holds: line ends become lines, other controls and
    // object characters go.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0x0B || u == 0x0C) {
        text[kept++] = kParagraphLine;
      } else if ((u < 0x20 && u != u'\t') || u == 0xFFFC || u == 0x7F) {
        continue;
      } else {
        text[kept++] = text[i];
      }
    }
    // The loop compacts the string in place; kept never passes i, so no unread character is
    // overwritten. Text that ends up empty returns before it can touch the table state or add an
    // empty run.
    text.truncate(kept);
    if (text.isEmpty()) return;
    // Must come before the run is added, as it tests whether runs_ is empty.
    noteTextOutsideTable();
    runsParagraph_ = state().paragraph;
    RichTextRun style = runStyle();
    // Flushes cut the text often, at every control word for instance, so pieces of equal style are
    // joined again here.
    if (!runs_.empty() && sameStyle(runs_.back(), style)) {
      runs_.back().text += text;
      return;
    }
    style.text = std::move(text);
    runs_.push_back(std::move(style));
  }

  static bool sameStyle(const RichTextRun& a, const RichTextRun& b) {
    return !a.attachment && !b.attachment && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strikethrough == b.strikethrough && a.fixedPitch == b.fixedPitch && a.color == b.color &&
           a.pointSize == b.pointSize && a.link == b.link;
  }

  // Adds its run directly because appendText() strips U+FFFC. sameStyle() refuses attachments, so
  // two pictures in a row stay two runs.
  void appendAttachment() {
    noteTextOutsideTable();
    runsParagraph_ = state().paragraph;
    RichTextRun run = runStyle();
    run.text = QString(QChar(0xFFFC));
    run.attachment = true;
    runs_.push_back(std::move(run));
  }

  // Text after a table's last row, outside a table, ends the table.
  void noteTextOutsideTable() {
    // Column 0 means that the last row was closed or none has a cell yet. In the middle of a row,
    // text without \intbl still belongs to the open cell.
    if (table_ >= 0 && column_ == 0 && runs_.empty() && !state().paragraph.inTable) table_ = -1;
  }

  // Follows \ls to a list id through the override table, then to that list's levels. \ls2 mapped
  // to a list whose level 0 has format 0 is numbered. An unknown list still gives a list item at
  // the paragraph's level, and \ls wins over \pn.
  std::optional<RichTextList> listOf(const RtfParagraphState& paragraph) const {
    if (paragraph.listOverride > 0) {
      RichTextList list;
      list.level = paragraph.listLevel;
      const int listID = listOverrides_.value(paragraph.listOverride, -1);
      const auto levels = lists_.constFind(listID);
      if (levels != lists_.constEnd() && static_cast<std::size_t>(paragraph.listLevel) < levels->size())
        list.numbered = (*levels)[static_cast<std::size_t>(paragraph.listLevel)] == kDecimalNumbers;
      return list;
    }
    if (paragraph.legacy)
      return RichTextList{paragraph.legacy->decimal && !paragraph.legacy->bullet, paragraph.legacy->level};
    return std::nullopt;
  }

  void endParagraph() {
    if (state().destination != RtfDestination::text || overflow_ > 0) return;
    if (state().paragraph.inTable) {
      // A paragraph inside a cell: the cell goes on on a new line.
      appendText(QString(kParagraphLine));
      return;
    }
    // At the start of a row, a paragraph mark without \intbl closes the table, so the next \cell
    // opens a new one.
    if (table_ >= 0 && column_ == 0) table_ = -1;
    if (table_ >= 0) {
      // A paragraph mark between cells of an open row belongs to the cell.
      appendText(QString(kParagraphLine));
      return;
    }
    RichTextParagraph paragraph;
    // runs_ may be empty here: a \par without text is kept as an empty paragraph.
    paragraph.runs = std::exchange(runs_, {});
    paragraph.list = listOf(state().paragraph);
    document_.paragraphs.push_back(std::move(paragraph));
  }

  void endCell() {
    if (state().destination != RtfDestination::text || overflow_ > 0) return;
    // It is \cell that opens a table, not \intbl, so paragraphs marked \intbl without any \cell
    // make none.
    if (table_ < 0) {
      table_ = tables_++;
      row_ = 0;
      column_ = 0;
    }
    // The cell's own paragraph mark before \cell is no line of its text.
    if (!runs_.empty() && runs_.back().text.endsWith(kParagraphLine) && !runs_.back().attachment) {
      // For text\par\cell, endParagraph() added a U+2028 that is taken off again here. Only one is
      // removed, so blank lines before it stay, and a run left empty is dropped.
      runs_.back().text.chop(1);
      if (runs_.back().text.isEmpty()) runs_.pop_back();
    }
    RichTextParagraph paragraph;
    // An empty cell is stored too, with no runs, so the columns after it keep their numbers.
    paragraph.runs = std::exchange(runs_, {});
    paragraph.cell = RichTextCell{table_, row_, column_};
    document_.paragraphs.push_back(std::move(paragraph));
    ++column_;
  }

  void endRow() {
    if (state().destination != RtfDestination::text || overflow_ > 0) return;
    if (table_ < 0) return;
    // Text left after the last \cell of the row joins no cell: it is kept
    // as a paragraph of its own after the row.
    ++row_;
    column_ = 0;
  }

  void finishDocument() {
    // A document that ends with \par has no waiting runs and gains no empty paragraph.
    if (runs_.empty()) return;
    RichTextParagraph paragraph;
    paragraph.runs = std::exchange(runs_, {});
    // By now the groups are usually closed and their paragraph state is gone, so the copy taken
    // with the text is used.
    paragraph.list = listOf(runsParagraph_);
    document_.paragraphs.push_back(std::move(paragraph));
  }

  // A view only: the caller's bytes must stay valid while the parser runs.
  QByteArrayView data_;
  qsizetype position_ = 0;
  std::vector<RtfGroupState> stack_;
  // Groups opened beyond the depth limit, read as skipped.
  std::size_t overflow_ = 0;
  // Set by \* and taken by the next control word that is carried out.
  bool starred_ = false;
  int skipFallback_ = 0;
  QByteArray pending_;
  int pendingCodePage_ = RtfCodePages::kWindowsLatin;
  int documentCodePage_ = RtfCodePages::kWindowsLatin;
  int defaultFont_ = -1;
  QHash<int, RtfFont> fonts_;
  int fontEntry_ = -1;
  std::vector<std::optional<std::uint32_t>> colors_;
  struct {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool given = false;
  } color_;
  QHash<int, std::vector<int>> lists_;
  std::vector<int> listLevels_;
  QHash<int, int> listOverrides_;
  int overrideList_ = 0;
  std::vector<QString> fields_;
  // Runs of the paragraph or cell not yet ended; endParagraph(), endCell() and finishDocument()
  // take them.
  std::vector<RichTextRun> runs_;
  // The paragraph state the waiting runs were written in.
  RtfParagraphState runsParagraph_;
  int tables_ = 0;
  // The open table's number, or -1 when none is open. It stays set after \row, since only what
  // follows shows whether the table goes on.
  int table_ = -1;
  int row_ = 0;
  int column_ = 0;
  RichTextDocument document_;
};

} // namespace

std::optional<RichTextDocument> readRTF(QByteArrayView rtf) {
  qsizetype start = 0;
  while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
    ++start;
  // Only the start is checked. From here on damaged RTF is not refused; the parser returns what it
  // could read.
  if (!rtf.sliced(start).startsWith("{\\rtf")) return std::nullopt;
  return RtfParser(rtf.sliced(start)).run();
}

} // namespace velmora
