/*
 * Checks how stored writing turns into plain words. In the text a link or date is a single
 * placeholder character, and a mark at the same offset says what it stands for; the helpers build
 * such pairs. The tests go from one string to blocks, then to previews, texts and titles read from
 * a library, where a thought link takes its target's current name. Because a target without a
 * title is read in turn, they also cover links that form loops and long chains.
 */
#include "core/model/ReadableText.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// U+FFFC, the object replacement character. It takes one code unit, hence the length of 1 in the
// marks below.
const QString kObjectChip = QString(QChar(0xFFFC));
// A middle dot with a space on both sides, expected between table cells and between a caption and
// its file name.
const QString kDot = QStringLiteral(" \u00B7 ");

// Pads the number with zeros to 12 digits, so 1 ends in 000000000001. Thought links need ids of
// this form; a plain word would read as an unavailable thought.
QString uuidNumber(int n) {
  return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}
QString numberedThoughtLink(int n) {
  return QStringLiteral("velmora://thought/") + uuidNumber(n);
}

// The offset counts UTF-16 code units from the start of the text. Leaving out the title stores
// none, which differs from storing an empty one.
TextMark chipLinkingTo(qsizetype at, QString url, std::optional<QString> title = std::nullopt) {
  TextMark mark;
  mark.start = at;
  mark.length = 1;
  mark.linkMention = LinkMention{std::move(url), std::move(title)};
  return mark;
}

// The label depends on the locale, so expectations call label on this same value rather than spell
// out a date.
DateMention someDate() {
  return {QStringLiteral("D1"), Timestamp{782000000}, false, QStringLiteral("UTC")};
}

TextMark dateChip(qsizetype at) {
  TextMark mark;
  mark.start = at;
  mark.length = 1;
  mark.dateMention = someDate();
  return mark;
}

Block textParagraph(QString id, QString text, std::vector<TextMark> marks = {}) {
  return Block::make(std::move(id), BlockKind::paragraph, std::move(text), std::move(marks));
}

// A small library built thought by thought.
struct Library {
  Collection value;

  // The library keeps its own copy of the thought and of each block. Changing the returned thought
  // has no effect there until it is passed to update.
  Thought add(QString id, QString title, std::vector<Block> blocks) {
    Thought thought;
    thought.id = std::move(id);
    thought.title = std::move(title);
    for (Block& block : blocks) {
      thought.blocks.push_back(block.id);
      value.blocks.set(block.id, block);
    }
    value.thoughts.set(thought.id, thought);
    return thought;
  }
  void update(const Thought& thought) { value.thoughts.set(thought.id, thought); }
};

TEST(ReadableText, ChipsReadAsWords) {
  const QString day = someDate().label(QLocale());
  // Two code units in a QString, so a chip right after it sits at offset 2, not 1. The spacing
  // rule must look at the whole code point to see a letter; half of the pair would not show one.
  const QString bold = QStringLiteral("\U0001D400");  // a letter outside the basic plane
  const QString smile = QStringLiteral("\U0001F642"); // a symbol
  const QString url = QStringLiteral("https://example.com/a");
  // Starts on a chip but covers two characters, so it must not count as that chip's mark.
  TextMark wide = chipLinkingTo(1, url);
  wide.length = 2;
  // Right place and length, but it carries neither a link nor a date.
  TextMark plainMark;
  plainMark.start = 1;
  plainMark.length = 1;
  struct Case {
    const char* name;
    QString text;
    std::vector<TextMark> marks;
    QString expected;
  };
  // A placeholder is replaced only when a mark of length 1 with a mention starts exactly on it;
  // otherwise the text stays as it is. Offsets refer to the stored text, not to the text being
  // built: in "two chips keep their places" the second mark is at 2 whatever the length of the
  // first label. If two marks share a place, the first one counts.
  const Case cases[] = {
      {"no title", "a " + kObjectChip, {chipLinkingTo(2, url)}, "a " + url},
      {"title is the url", kObjectChip, {chipLinkingTo(0, url, url)}, url},
      {"other title", kObjectChip, {chipLinkingTo(0, url, QStringLiteral("Page"))}, "Page (" + url + ")"},
      {"date", "on " + kObjectChip, {dateChip(3)}, "on " + someDate().label(QLocale())},
      {"two chips keep their places",
       kObjectChip + "-" + kObjectChip,
       {chipLinkingTo(0, QStringLiteral("x")), chipLinkingTo(2, QStringLiteral("yy"))},
       QStringLiteral("x-yy")},
      {"first of two marks at one place",
       kObjectChip,
       {chipLinkingTo(0, QStringLiteral("x")), chipLinkingTo(0, QStringLiteral("y"))},
       QStringLiteral("x")},
      {"no mark", "a" + kObjectChip, {}, "a" + kObjectChip},
      {"mark of length 2", "a" + kObjectChip + "b", {wide}, "a" + kObjectChip + "b"},
      {"mark without a mention", "a" + kObjectChip, {plainMark}, "a" + kObjectChip},
      {"mark off a chip", QStringLiteral("ab"), {chipLinkingTo(1, url)}, QStringLiteral("ab")},
      {"mark beyond the text", kObjectChip, {chipLinkingTo(5, url), chipLinkingTo(-1, url)}, kObjectChip},
      // A space apart from a letter or digit beside the chip, as the editor draws it.
      {"word before", "quiet" + kObjectChip, {dateChip(5)}, "quiet " + day},
      {"word after", kObjectChip + "ly", {dateChip(0)}, day + " ly"},
      {"digits on both sides",
       "7" + kObjectChip + "8",
       {chipLinkingTo(1, QStringLiteral("x"))},
       QStringLiteral("7 x 8")},
      {"spaces already there", "on " + kObjectChip + " now", {dateChip(3)}, "on " + day + " now"},
      {"brackets and punctuation",
       "(" + kObjectChip + "), " + kObjectChip + ".",
       {chipLinkingTo(1, QStringLiteral("x")), chipLinkingTo(5, QStringLiteral("y"))},
       QStringLiteral("(x), y.")},
      {"two chips side by side",
       kObjectChip + kObjectChip,
       {chipLinkingTo(0, QStringLiteral("x")), chipLinkingTo(1, QStringLiteral("y"))},
       QStringLiteral("x y")},
      {"a letter of two code units",
       bold + kObjectChip + bold,
       {chipLinkingTo(2, QStringLiteral("x"))},
       bold + " x " + bold},
      {"a symbol", smile + kObjectChip, {chipLinkingTo(2, QStringLiteral("x"))}, smile + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineText::readable(c.text, c.marks), c.expected) << c.name;
}

// Every reading of writing, in the library or not, keeps chips apart from
// the words beside them.
TEST(ReadableText, ChipsStandApartFromTheWordsBesideThemInEveryReading) {
  const QString day = someDate().label(QLocale());
  Library lib;
  lib.add(uuidNumber(1), QStringLiteral("Garden"), {textParagraph(QStringLiteral("g"), QStringLiteral("roses"))});
  // "see" fills offsets 0 to 2, the first chip is at 3, "now" fills 4 to 6 and the second chip is
  // at 7. The stored text has no spaces; they come from the reading.
  const Block linking = textParagraph(QStringLiteral("p"), "see" + kObjectChip + "now" + kObjectChip,
                                      {chipLinkingTo(3, numberedThoughtLink(1)), dateChip(7)});
  lib.add(QStringLiteral("T"), QString(), {linking});
  EXPECT_EQ(readableBlock(lib.value, linking, {}), "see Garden now " + day);
  EXPECT_EQ(text(lib.value, ContentRef::block(QStringLiteral("p"))), "see Garden now " + day);
  // "see Garden now" has exactly 14 characters, so the preview stops before the space that sets
  // off the date.
  EXPECT_EQ(preview(lib.value, ContentRef::thought(QStringLiteral("T")), 14), QStringLiteral("see Garden now"));
  // Without a library the link can't be resolved and keeps its address, but the spacing is the
  // same.
  EXPECT_EQ(plainText(linking), "see " + numberedThoughtLink(1) + " now " + day);
}

TEST(ReadableText, LinkLabelNamesChipsWithoutOverridingAStoredTitle) {
  // Stands in for a look-up by address: it knows one address and gives nothing for others.
  const InlineText::LinkLabel label = [](const QString& url) -> std::optional<QString> {
    if (url == u"known") return QStringLiteral("Label");
    return std::nullopt;
  };
  EXPECT_EQ(InlineText::readable(kObjectChip, {chipLinkingTo(0, QStringLiteral("known"))}, label),
            QStringLiteral("Label"));
  // An empty stored title counts as none, so the label is used.
  EXPECT_EQ(InlineText::readable(kObjectChip, {chipLinkingTo(0, QStringLiteral("known"), QString())}, label),
            QStringLiteral("Label"));
  // The stored title wins, but since the address has a label, no address is added after it. In the
  // next case the address has no label, so it follows in brackets.
  EXPECT_EQ(InlineText::readable(kObjectChip, {chipLinkingTo(0, QStringLiteral("known"), QStringLiteral("T"))}, label),
            QStringLiteral("T"));
  EXPECT_EQ(InlineText::readable(kObjectChip, {chipLinkingTo(0, QStringLiteral("other"), QStringLiteral("T"))}, label),
            QStringLiteral("T (other)"));
}

TEST(ReadableText, PlainTextOfTablesAndMedia) {
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0,
                            {{QStringLiteral("a"), kObjectChip}, {QStringLiteral("c"), QStringLiteral("d")}});
  // Marks for the first row only, and one of them short.
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{}, {chipLinkingTo(0, QStringLiteral("b"))}}};
  // Rows are separated by line breaks and cells by the dot. A row or cell without a list of marks
  // is read as plain text, so short mark lists must not be indexed past their end.
  EXPECT_EQ(plainText(table), "a" + kDot + "b\nc" + kDot + "d");
  EXPECT_EQ(readableCells(table), (std::vector<std::vector<QString>>{{QStringLiteral("a"), QStringLiteral("b")},
                                                                     {QStringLiteral("c"), QStringLiteral("d")}}));

  Block image = Block::make(QStringLiteral("I"), BlockKind::image, QStringLiteral("Cover"));
  image.media = WritingMedia{std::nullopt, std::nullopt, QStringLiteral("cover.png"), QStringLiteral("image/png")};
  EXPECT_EQ(plainText(image), "Cover" + kDot + "cover.png");
  // This reading leaves the file name out and gives the caption alone, unlike plainText.
  EXPECT_EQ(readableBlock(Collection(), image, {}), QStringLiteral("Cover"));
  image.text.clear();
  // With no caption the file name stands by itself, without a leading dot.
  EXPECT_EQ(plainText(image), QStringLiteral("cover.png"));
  image.media.reset();
  image.text = QStringLiteral("Cover");
  EXPECT_EQ(plainText(image), QStringLiteral("Cover"));

  Block bookmark = Block::make(QStringLiteral("B"), BlockKind::bookmark, QStringLiteral("Site"));
  bookmark.media = WritingMedia{std::nullopt, std::nullopt, QStringLiteral("x"), QString()};
  // The media name is added for an image but not for a bookmark, even when it has one.
  EXPECT_EQ(plainText(bookmark), QStringLiteral("Site"));
}

TEST(ReadableText, ThoughtLinksReadAsTheirThoughts) {
  Library lib;
  // The spaces and the line break around the title must not show up in the chip.
  lib.add(uuidNumber(1), QStringLiteral("  Renamed\n"), {textParagraph(QStringLiteral("b1"), QStringLiteral("x"))});
  // Neither a title nor writing that isn't blank, so a link to it has just the general name to
  // show.
  lib.add(uuidNumber(2), QString(), {textParagraph(QStringLiteral("b2"), QStringLiteral(" "))});
  lib.add(uuidNumber(3), QString(), {textParagraph(QStringLiteral("b3"), QStringLiteral("Some  words"))});
  struct Case {
    const char* name;
    TextMark chip;
    QString expected;
  };
  const Case cases[] = {
      {"stored title wins", chipLinkingTo(0, numberedThoughtLink(1), QStringLiteral("Old name")), "Old name"},
      {"current trimmed title", chipLinkingTo(0, numberedThoughtLink(1)), "Renamed"},
      {"missing thought", chipLinkingTo(0, numberedThoughtLink(9)), "Unavailable thought"},
      {"not a thought id", chipLinkingTo(0, QStringLiteral("velmora://thought/nope")), "Unavailable thought"},
      {"untitled and empty", chipLinkingTo(0, numberedThoughtLink(2)), "Untitled thought"},
      {"untitled with writing", chipLinkingTo(0, numberedThoughtLink(3)), "Some words"},
      {"other prefix case", chipLinkingTo(0, QStringLiteral("Velmora://thought/") + uuidNumber(1)),
       QStringLiteral("Velmora://thought/") + uuidNumber(1)},
  };
  // The paragraph is passed in directly and is not in the library; only the thoughts it links to
  // have to be there.
  for (const Case& c : cases)
    EXPECT_EQ(readableBlock(lib.value, textParagraph(QStringLiteral("p"), kObjectChip, {c.chip}), {}), c.expected)
        << c.name;

  Block table =
      Block::make(QStringLiteral("t"), BlockKind::table, QString(), {}, false, 0, {{kObjectChip, QStringLiteral("z")}});
  // Chips in cells are looked up in the library just like those in a paragraph.
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{chipLinkingTo(0, numberedThoughtLink(1))}}};
  EXPECT_EQ(readableBlock(lib.value, table, {}), "Renamed" + kDot + "z");
}

TEST(ReadableText, RowsReadBlocksInTheirLibrary) {
  Library lib;
  lib.add(uuidNumber(1), QStringLiteral("Garden"), {textParagraph(QStringLiteral("g"), QStringLiteral("roses"))});
  // "Cover of " is 9 characters long, so the chip is at offset 9.
  Block image = Block::make(QStringLiteral("i"), BlockKind::image, "Cover of " + kObjectChip,
                            {chipLinkingTo(9, numberedThoughtLink(1))});
  image.media = WritingMedia{std::nullopt, std::nullopt, QStringLiteral("cover.png"), QStringLiteral("image/png")};
  Block table = Block::make(QStringLiteral("t"), BlockKind::table, QString(), {}, false, 0, {{kObjectChip, "z"}});
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{chipLinkingTo(0, numberedThoughtLink(1))}}};
  // An untitled thought whose to-do links back to it.
  const Block selfLink = Block::make(QStringLiteral("s"), BlockKind::todo, "Call " + kObjectChip,
                                     {chipLinkingTo(5, numberedThoughtLink(2))});
  // To name this thought its own to-do has to be read, which leads back to the thought. The
  // reading has to notice this instead of going round without end.
  lib.add(uuidNumber(2), QString(), {selfLink});
  struct Case {
    const char* name;
    Block block;
    QString expected;
  };
  // With a library, plainText resolves links and still keeps the file name, which readableBlock
  // drops. The link back to its own thought ends in the fixed phrase "Linked thought", while a
  // link to a thought that does not exist says "Unavailable thought".
  const Case cases[] = {
      {"media keeps its file name", image, "Cover of Garden" + kDot + "cover.png"},
      {"table cells", table, "Garden" + kDot + "z"},
      {"a link back to its own untitled thought", selfLink, QStringLiteral("Call Linked thought")},
      {"a block of no thought",
       textParagraph(QStringLiteral("x"), kObjectChip, {chipLinkingTo(0, numberedThoughtLink(9))}),
       QStringLiteral("Unavailable thought")},
  };
  for (const Case& c : cases) EXPECT_EQ(plainText(lib.value, c.block), c.expected) << c.name;
}

TEST(ReadableText, LinksBetweenUntitledThoughtsStopAtTheVisitedBound) {
  Library lib;
  // A thought whose only writing links to itself.
  lib.add(uuidNumber(10), QString(),
          {textParagraph(QStringLiteral("s"), kObjectChip, {chipLinkingTo(0, numberedThoughtLink(10))})});
  // The thought being read counts as visited from the start, so its first link to itself already
  // gives the fixed phrase.
  EXPECT_EQ(preview(lib.value, ContentRef::thought(uuidNumber(10)), 72), QStringLiteral("Linked thought"));
  EXPECT_EQ(displayName(lib.value, ContentRef::thought(uuidNumber(10))), QStringLiteral("Linked thought"));

  // A chain: each thought says its number and links to the next.
  const QStringList words{"one", "two", "three", "four", "five"};
  // The chip follows the word and one space, so its offset is the word's length plus one: 4 for
  // "one", 6 for "three". Thought 5 links to a sixth that is not in the library, but the reading
  // ends before it gets there.
  for (int i = 1; i <= 5; ++i)
    lib.add(uuidNumber(i), QString(),
            {textParagraph(QStringLiteral("c%1").arg(i), words[i - 1] + " " + kObjectChip,
                           {chipLinkingTo(words[i - 1].size() + 1, numberedThoughtLink(i + 1))})});
  // Four thoughts are read, counting the one asked for. The link from the fourth to the fifth
  // becomes "Linked thought", so "five" does not appear. The limit of 200 plays no part in where
  // this stops.
  EXPECT_EQ(preview(lib.value, ContentRef::thought(uuidNumber(1)), 200),
            QStringLiteral("one two three four Linked thought"));
}

TEST(ReadableText, PreviewCollapsesWhiteSpaceAndCountsCharacters) {
  Library lib;
  // Two blocks, joined by a single space in a preview; the double space and the line break at the
  // end must collapse too.
  lib.add(QStringLiteral("T"), QString(),
          {textParagraph(QStringLiteral("b1"), QStringLiteral("Hello  world")),
           textParagraph(QStringLiteral("b2"), QStringLiteral("  next\r\n"))});
  // Two code units that a reader sees as one character. The limit counts such characters, so a cut
  // must not fall between the letter and its accent.
  const QString cluster = QStringLiteral("e\u0301");                                   // e and a combining accent
  // Three emoji held together by zero-width joiners: eight code units, one character.
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji
  // Covers white space beyond the plain space: a no-break space at the end of the first block and
  // a block holding just a line separator. Together they shrink to the one space before "y".
  lib.add(QStringLiteral("G"), QString(),
          {textParagraph(QStringLiteral("g1"), "\n\t " + cluster + family + "x \u00A0"),
           textParagraph(QStringLiteral("g2"), QStringLiteral("\u2028")), textParagraph(QStringLiteral("g3"), "y")});
  // A label that starts with a combining accent joins the character before
  // the chip (no letter, so no space between), so that character is only
  // complete once the label is read.
  lib.add(
      QStringLiteral("C"), QString(),
      {textParagraph(QStringLiteral("c1"), "a-" + kObjectChip, {chipLinkingTo(2, "u", QStringLiteral("\u0301x"))})});
  struct Case {
    QString thought;
    int limit;
    QString expected;
  };
  // For "C" the chip reads as its title followed by its address in brackets, so the full text goes
  // on with " (u)". At limit 4 the characters are "a", the accented hyphen, "x" and that space,
  // which explains the space at the end. A limit of zero or less gives an empty preview.
  const Case cases[] = {
      {"C", 1, "a"},
      {"C", 2, QStringLiteral("a-\u0301")},
      {"C", 4, QStringLiteral("a-\u0301x ")},
      {"T", 100, "Hello world next"},
      {"T", 11, "Hello world"},
      {"T", 6, "Hello "}, // the separating space reaches the limit
      {"T", 5, "Hello"},
      {"T", 0, ""},
      {"T", -3, ""},
      {"G", 2, cluster + family},
      {"G", 3, cluster + family + "x"},
      {"G", 100, cluster + family + "x y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(preview(lib.value, ContentRef::thought(c.thought), c.limit), c.expected)
        << c.thought.toStdString() << " " << c.limit;
}

TEST(ReadableText, TrashedBlocksAndThoughts) {
  Library lib;
  // The returned copy is changed below and stored again with update.
  Thought thought =
      lib.add(QStringLiteral("T"), QStringLiteral("Title"),
              {textParagraph(QStringLiteral("b1"), QStringLiteral("gone")),
               textParagraph(QStringLiteral("b2"), QString()), textParagraph(QStringLiteral("b3"), "kept")});
  // An id in the list without a block behind it; readers have to pass over it.
  thought.blocks.push_back(QStringLiteral("missing"));
  thought.trashed = Timestamp{5};
  lib.update(thought);
  lib.value.trashBlocks.set(QStringLiteral("b1"), Timestamp{1});

  // The trashed, the empty and the missing block add nothing, and the thought being in the trash
  // itself does not hide its writing.
  EXPECT_EQ(preview(lib.value, ContentRef::thought("T"), 50), QStringLiteral("kept"));
  // Asked for by itself, a trashed block is still readable; it is left out only when its thought
  // is read.
  EXPECT_EQ(preview(lib.value, ContentRef::block("b1"), 50), QStringLiteral("gone"));
  // The empty block keeps its line, hence the line break at the start, whereas the trashed and the
  // missing block leave no line behind.
  EXPECT_EQ(text(lib.value, ContentRef::thought("T")), QStringLiteral("\nkept"));
  // The title is not marked as chosen, but it still holds because "kept" counts as writing.
  EXPECT_EQ(generatedTitle(lib.value, ContentRef::thought("T")), QStringLiteral("Title"));
}

TEST(ReadableText, TitlesAndDisplayNames) {
  ImportedSource imported;
  imported.pageID = QStringLiteral("p");
  struct Case {
    const char* name;
    QString title;
    std::optional<bool> chosen;
    bool isImported;
    QString writing;
    std::optional<QString> generated;
    QString display;
  };
  // A title that isn't blank counts if the user chose it, if the thought was imported, or if there
  // is writing that isn't blank. So "Plan" over blank writing is dropped when it was made
  // automatically and kept when chosen. The display name takes the title first, then the writing,
  // then "Untitled thought".
  const Case cases[] = {
      {"automatic with writing", " Plan \n", std::nullopt, false, "body", "Plan", "Plan"},
      {"automatic without writing", "Plan", false, false, " \n ", std::nullopt, "Untitled thought"},
      {"chosen without writing", "Plan", true, false, "", "Plan", "Plan"},
      {"imported without writing", "Plan", std::nullopt, true, "", "Plan", "Plan"},
      {"blank title", " \n", true, false, "Some  body", std::nullopt, "Some body"},
  };
  for (const Case& c : cases) {
    Library lib;
    Thought thought = lib.add(QStringLiteral("T"), c.title, {textParagraph(QStringLiteral("b"), c.writing)});
    // Unset and false both mean the title was not chosen.
    thought.titleIsUserChosen = c.chosen;
    if (c.isImported) thought.importedSource = imported;
    lib.update(thought);
    EXPECT_EQ(generatedTitle(lib.value, ContentRef::thought("T")), c.generated) << c.name;
    EXPECT_EQ(displayName(lib.value, ContentRef::thought("T")), c.display) << c.name;
  }

  Library lib;
  lib.add(QStringLiteral("T"), QStringLiteral("Title"), {textParagraph(QStringLiteral("b"), QStringLiteral("Body"))});
  // A generated title belongs to thoughts; a block gives none, and its display name is its own
  // text.
  EXPECT_EQ(generatedTitle(lib.value, ContentRef::block("b")), std::nullopt);
  EXPECT_EQ(displayName(lib.value, ContentRef::block("b")), QStringLiteral("Body"));
  // A missing thought gets the general name rather than an error.
  EXPECT_EQ(displayName(lib.value, ContentRef::thought("nope")), QStringLiteral("Untitled thought"));
}

// Titles made for many thoughts at once, their first blocks looked up side
// by side, are those made one by one: whatever the first block is (written,
// blank, a chip alone, trashed, gone) and wherever a thought falls among the
// look-ups made together.
TEST(ReadableText, TitlesMadeTogetherAreThoseMadeOneByOne) {
  const Block blank = textParagraph(QStringLiteral("blank"), QStringLiteral(" \n\t "));
  const Block written = textParagraph(QStringLiteral("written"), QStringLiteral("Body"));
  const Block dateOnly = textParagraph(QStringLiteral("date"), kObjectChip, {dateChip(0)});
  // The target is the untitled, blank thought stored further down, so judging this block means
  // following the link.
  const Block linkOnly = textParagraph(QStringLiteral("link"), kObjectChip, {chipLinkingTo(0, numberedThoughtLink(1))});
  // The block's own text is empty and its one cell is blank, so the cells have to be looked at to
  // find that there is no writing.
  const Block blankCells =
      Block::make(QStringLiteral("cells"), BlockKind::table, QString(), {}, false, 0, {{QStringLiteral(" ")}});
  // Stored as a normal block in both rounds, but put in the trash only in the second.
  const Block trashed = textParagraph(QStringLiteral("trashed"), QStringLiteral("Gone by"));
  struct Kind {
    const char* name;
    QString title;
    // Block ids in list order. "gone" is never stored, so looking it up finds nothing.
    std::vector<QString> blocks;
    bool chosen = false;
  };
  const std::vector<Kind> kinds = {
      {"written", QStringLiteral(" Plan \n"), {QStringLiteral("written")}},
      {"blank, then written", QStringLiteral("Plan"), {QStringLiteral("blank"), QStringLiteral("written")}},
      {"blank only", QStringLiteral("Plan"), {QStringLiteral("blank"), QStringLiteral("blank")}},
      {"trashed, then written", QStringLiteral("Plan"), {QStringLiteral("trashed"), QStringLiteral("written")}},
      {"trashed only", QStringLiteral("Plan"), {QStringLiteral("trashed")}},
      {"gone, then written", QStringLiteral("Plan"), {QStringLiteral("gone"), QStringLiteral("written")}},
      {"gone only", QStringLiteral("Plan"), {QStringLiteral("gone")}},
      {"a date chip alone", QStringLiteral("Plan"), {QStringLiteral("date")}},
      {"a link chip alone", QStringLiteral("Plan"), {QStringLiteral("link")}},
      {"blank cells", QStringLiteral("Plan"), {QStringLiteral("cells")}},
      {"no blocks", QStringLiteral("Plan"), {}},
      {"chosen, no blocks", QStringLiteral("Plan"), {}, true},
      {"chosen, blank", QStringLiteral("Plan"), {QStringLiteral("blank")}, true},
      {"blank title", QStringLiteral(" \n"), {QStringLiteral("written")}},
  };
  // The first round has an empty trash, the second one trashed block, so titles are compared both
  // with and without trash to take into account.
  for (const bool anyTrash : {false, true}) {
    Collection library;
    for (const Block& block : {blank, written, dateOnly, linkOnly, blankCells, trashed})
      library.blocks.set(block.id, block);
    if (anyTrash) library.trashBlocks.set(trashed.id, Timestamp{1});
    // The linked thought: untitled, blank.
    Thought linked;
    linked.id = uuidNumber(1);
    linked.blocks = {blank.id};
    library.thoughts.set(linked.id, linked);
    // More thoughts than are looked up together, each kind in every place.
    std::vector<Thought> thoughts;
    // There are 14 kinds, so 211 thoughts make 15 full rounds and one more. The kinds repeat in
    // the same order and so fall at different places in any group whose size is not a multiple of
    // 14.
    for (int i = 0; i < 211; ++i) {
      const Kind& kind = kinds[std::size_t(i) % kinds.size()];
      Thought thought;
      thought.id = QStringLiteral("t%1").arg(i);
      thought.title = kind.title;
      // Thoughts of one kind share the same block ids, so the same block is looked up many times.
      thought.blocks = kind.blocks;
      if (kind.chosen) thought.titleIsUserChosen = true;
      library.thoughts.set(thought.id, thought);
      thoughts.push_back(thought);
    }
    std::vector<const Thought*> asked;
    // The pointers are taken once the last thought is stored, and they point into the library that
    // generatedTitles reads.
    for (const Thought& thought : thoughts) asked.push_back(library.thoughts.find(thought.id));
    // Starts with an old entry to show that the result replaces what the vector held; appending
    // would give 212 titles instead of 211.
    std::vector<std::optional<QString>> titles{QStringLiteral("left over")};
    generatedTitles(library, asked, titles);
    // Has to hold before the loop, which reads titles by the positions of asked.
    ASSERT_EQ(titles.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i)
      EXPECT_EQ(titles[i], generatedTitle(library, ContentRef::thought(asked[i]->id)))
          << kinds[i % kinds.size()].name << ", trash " << anyTrash << ", thought " << i;
  }
}

} // namespace
