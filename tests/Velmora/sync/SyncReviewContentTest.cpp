// How a saved version reads in review: the three readings of a value, the
// titles, and the detail lines of every kind of block, row by row.
#include "Velmora/sync/SyncReviewContent.h"

#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks the text shown for a saved version, from the outer reading of a stored value down to
// single marks and numbers. Most tests build a Block, ask for its detail lines and compare the
// whole list, so the order of lines and the absence of others are checked too. Marks, excerpts and
// decimals are also tested directly through SyncReviewText, which takes plain text and marks
// without a block. Dates and grouped numbers go through one fixed locale, so the results do not
// depend on the language of the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The range is passed on unchecked, which lets the tests make marks that start before the text,
// end past it or cover nothing. Positions here count from 0, while the printed ones count from 1.
TextMark markOver(std::int64_t start, std::int64_t length) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  return mark;
}

DateMention noonMention(bool reminder) {
  // 2026-03-04 12:00 UTC, in seconds since 2001.
  return DateMention{QStringLiteral("D1"), Timestamp{794318400}, reminder, QStringLiteral("UTC")};
}

QStringList detailsOf(const Block& block) {
  return SyncReviewContent::details(block, kEnglish);
}

TEST(SyncReviewContent, ReadsAValueAsWritingDeletionOrUnreadable) {
  const Block block = Block::make(QStringLiteral("B1"), BlockKind::paragraph, QStringLiteral("Hello"));
  // A round trip: the encoded block must read back equal to the original.
  EXPECT_EQ(SyncReviewContent::read(SyncProjection::encode(block).value()), SyncReviewContent::writing(block));
  EXPECT_EQ(SyncReviewContent::read(std::nullopt).kind(), SyncReviewContent::Kind::deleted);
  // Only an absent value is a deletion. Text that is present but gives no block is unreadable,
  // whether it is no JSON at all or an object whose id has the wrong type.
  for (const QString& text : {QString(), QStringLiteral("{\"id\":3}"), QStringLiteral("not json")})
    EXPECT_EQ(SyncReviewContent::read(text).kind(), SyncReviewContent::Kind::unreadable) << text.toStdString();
}

TEST(SyncReviewContent, TitlesNumberOnlyWritingVersions) {
  const auto writing = SyncReviewContent::writing(Block());
  // The argument is a position counted from 0 and the title counts from 1. The other two kinds
  // ignore it.
  EXPECT_EQ(writing.title(0), QStringLiteral("Version 1"));
  EXPECT_EQ(writing.title(2), QStringLiteral("Version 3"));
  EXPECT_EQ(SyncReviewContent::deleted().title(4), QStringLiteral("Deleted version"));
  EXPECT_EQ(SyncReviewContent::unreadable().title(0), QStringLiteral("Unreadable version"));
}

TEST(SyncReviewContent, KindLinesComeAfterTheIndent) {
  struct Case {
    const char* name;
    Block block;
    QStringList lines;
  };
  // The bold mark over the first three characters is there to show that code lists no marks; the
  // expected lines hold only the indent and the language.
  Block code = Block::make(QStringLiteral("C"), BlockKind::code, QStringLiteral("let x"), {markOver(0, 3)}, false, 2);
  code.marks.front().bold = true;
  code.setCodeLanguage(QString());
  // A copy, so it keeps the indent and the mark and differs in its language alone.
  Block swift = code;
  swift.setCodeLanguage(QStringLiteral("swift"));
  // Its icon is never set, so the built-in one, U+1F4A1, is expected. The next two blocks set an
  // icon and must show exactly what was set.
  Block callout = Block::make(QStringLiteral("K"), BlockKind::callout, QString());
  Block emptyIcon = callout;
  emptyIcon.setCalloutIcon(QString());
  Block star = callout;
  star.setCalloutIcon(QStringLiteral("⭐"));
  Block open = Block::make(QStringLiteral("T"), BlockKind::todo, QStringLiteral("Do"));
  Block done = Block::make(QStringLiteral("T"), BlockKind::todo, QStringLiteral("Do"), {}, true);
  const std::vector<Case> cases = {
      {"indent zero", Block::make(QStringLiteral("P"), BlockKind::paragraph, QStringLiteral("x")), {}},
      {"code without a language, marks not listed",
       code,
       {QStringLiteral("Indent level 2"), QStringLiteral("Language: Plain text")}},
      {"code with a language", swift, {QStringLiteral("Indent level 2"), QStringLiteral("Language: swift")}},
      {"callout without an icon", callout, {QStringLiteral("Icon: ") + QString::fromUcs4(U"\U0001F4A1")}},
      {"callout with an empty icon", emptyIcon, {QStringLiteral("Icon: ")}},
      {"callout with an icon", star, {QStringLiteral("Icon: ⭐")}},
      {"open to-do", open, {QStringLiteral("Not completed")}},
      {"completed to-do", done, {QStringLiteral("Completed")}},
  };
  for (const Case& c : cases) EXPECT_EQ(detailsOf(c.block), c.lines) << c.name;
}

TEST(SyncReviewContent, TaskLinesInTheirOrder) {
  Block block = Block::make(QStringLiteral("B"), BlockKind::paragraph, QStringLiteral("Plan"));
  TaskPlanning task = TaskPlanning::make(true, std::nullopt);
  task.planned = TaskDay{2026, 3, 4};
  // A year below 1000, to check that it is padded to four digits: 812 reads as 0812.
  task.due = TaskDay{812, 11, 30};
  task.reminder = noonMention(true);
  task.reminderFollowsPlan = true;
  // Noon UTC still falls on March 4 in time zones from 12 hours behind up to just under 12 hours
  // ahead.
  task.completed = Timestamp{794318400};
  block.task = task;
  const QStringList lines = detailsOf(block);
  // Asserted before the lines are read by index, since a shorter list would be read past its end.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], QStringLiteral("Standalone task"));
  EXPECT_EQ(lines[1], QStringLiteral("Planned: 2026-03-04"));
  EXPECT_EQ(lines[2], QStringLiteral("Due: 0812-11-30"));
  // Only the start and the end are compared. The time of day between them follows locale data and
  // its exact spacing may vary.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Task reminder: Mar 4, 2026"))) << lines[3].toStdString();
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" · UTC · Reminder on"))) << lines[3].toStdString();
  EXPECT_EQ(lines[4], QStringLiteral("Reminder follows planned date"));
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Completed: Mar 4, 2026"))) << lines[5].toStdString();
}

TEST(SyncReviewContent, AttachmentLinesOnlyForMediaKinds) {
  WritingMedia media;
  media.name = QStringLiteral("photo.png");
  media.mimeType = QStringLiteral("image/png");
  media.byteCount = 2048;
  // Set without a height at first: dimensions need both numbers, so the first expectation has no
  // such line.
  media.width = 640;
  media.assetID = QString(64, QLatin1Char('a'));
  Block image = Block::make(QStringLiteral("I"), BlockKind::image, QString());
  EXPECT_EQ(detailsOf(image), QStringList{QStringLiteral("No attachment")});
  image.media = media;
  EXPECT_EQ(detailsOf(image), (QStringList{QStringLiteral("File: photo.png"), QStringLiteral("Type: image/png"),
                                           QStringLiteral("Size: 2048 bytes"),
                                           QStringLiteral("Attachment ID: ") + QString(64, QLatin1Char('a'))}))
      << "a width without a height gives no dimensions";
  media.height = 480;
  // Swaps the stored attachment for a remote address, so the last line changes from the attachment
  // ID to the source.
  media.assetID.reset();
  media.remoteURL = QStringLiteral("https://example.com/p.png");
  image.media = media;
  EXPECT_EQ(detailsOf(image), (QStringList{QStringLiteral("File: photo.png"), QStringLiteral("Type: image/png"),
                                           QStringLiteral("Size: 2048 bytes"), QStringLiteral("Dimensions: 640 × 480"),
                                           QStringLiteral("Source: https://example.com/p.png")}));
  Block bookmark = Block::make(QStringLiteral("M"), BlockKind::bookmark, QString());
  // The same media on a bookmark gives no lines, so it is the kind of block that decides and not
  // the presence of media.
  bookmark.media = media;
  EXPECT_TRUE(detailsOf(bookmark).isEmpty());
}

TEST(SyncReviewContent, TableLayoutLines) {
  struct Case {
    const char* name;
    std::optional<SimpleTableStyle> style;
    QStringList lines;
  };
  SimpleTableStyle equal;
  // Equal widths collapse into one value followed by each.
  equal.columnPointWidths = std::vector<double>{120, 120, 120};
  SimpleTableStyle differing;
  differing.headerColumn = true;
  // Unequal widths are listed one by one: 96.5 keeps its fraction and 1200 gets the English
  // thousands separator.
  differing.columnPointWidths = std::vector<double>{120, 96.5, 1200};
  SimpleTableStyle narrowWithProportions;
  // One width under 40 rules out the whole list of points, although the other two would be
  // acceptable.
  narrowWithProportions.columnPointWidths = std::vector<double>{30, 120, 120};
  // Proportions are shown as shares of their sum: 1, 1 and 2 add up to 4 and give 0.25, 0.25 and
  // 0.5.
  narrowWithProportions.columnWidths = std::vector<double>{1, 1, 2};
  SimpleTableStyle narrowOnly;
  // With nothing to fall back on, the line about columns is left out altogether.
  narrowOnly.columnPointWidths = std::vector<double>{30, 120, 120};
  const QString shape = QStringLiteral("1 rows · 3 columns");
  const std::vector<Case> cases = {
      {"no presentation", std::nullopt, {shape, QStringLiteral("Header row: Yes · Header column: No")}},
      {"equal points",
       equal,
       {shape, QStringLiteral("Header row: Yes · Header column: No"), QStringLiteral("Column widths: 120 pt each")}},
      {"differing points",
       differing,
       {shape, QStringLiteral("Header row: Yes · Header column: Yes"),
        QStringLiteral("Column widths (points): 120, 96.5, 1,200")}},
      {"a width below 40 falls back to proportions",
       narrowWithProportions,
       {shape, QStringLiteral("Header row: Yes · Header column: No"),
        QStringLiteral("Column proportions: 0.25, 0.25, 0.5")}},
      {"a width below 40 and no proportions",
       narrowOnly,
       {shape, QStringLiteral("Header row: Yes · Header column: No")}},
  };
  for (const Case& c : cases) {
    Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0,
                              {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
    // Left unset in the first case, to check the header defaults of a table without a
    // presentation: row yes, column no.
    if (c.style) table.tablePresentation = *c.style;
    EXPECT_EQ(detailsOf(table), c.lines) << c.name;
  }
}

TEST(SyncReviewContent, TableCellsDescribeTheirOwnMarks) {
  TextMark bold = markOver(0, 2);
  bold.bold = true;
  TextMark italic = markOver(1, 1);
  italic.italic = true;
  // The block's own text and bold mark must not appear; only the cells are described. The rows are
  // uneven, one cell and then two, and the table still counts 2 columns. The italic mark on xyz
  // starts at 1 with length 1, so it prints as y at 2–2.
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QStringLiteral("ignored"), {bold}, false, 0,
                            {{QStringLiteral("one")}, {QStringLiteral("two"), QStringLiteral("xyz")}},
                            std::vector<std::vector<std::vector<TextMark>>>{{{bold}}, {{bold}, {italic}}});
  const QStringList lines = detailsOf(table);
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("2 rows · 2 columns"), QStringLiteral("Header row: Yes · Header column: No"),
                         QStringLiteral("Row 1, column 1 · “on” (1–2): Bold"),
                         QStringLiteral("Row 2, column 1 · “tw” (1–2): Bold"),
                         QStringLiteral("Row 2, column 2 · “y” (2–2): Italic")}));
}

// Printed ranges count from 1 and include both ends: start 0 with length 5 is 1–5, start 1 with
// length 2 is 2–3. A mark of no length, one starting at -1, or one ending at 4 in a text of 3
// gives no line at all.
TEST(SyncReviewContent, MarkLines) {
  struct Case {
    const char* name;
    QString text;
    TextMark mark;
    QStringList lines;
  };
  // Takes the mark by value, so each row of the table changes its own copy.
  auto with = [](TextMark mark, const std::function<void(TextMark&)>& change) {
    change(mark);
    return mark;
  };
  LinkMention titled{QStringLiteral("https://example.com/a-page"), QStringLiteral("Example")};
  LinkMention untitled{QStringLiteral("https://example.com/a-page"), std::nullopt};
  const QString chip = LinkMention::character();
  // 48 characters is the longest excerpt shown whole. One more is cut to 48 and gets an ellipsis,
  // while the printed range still covers all 49.
  const QString fortyEight(48, QLatin1Char('x'));
  const std::vector<Case> cases = {
      {"bold and italic",
       QStringLiteral("Hello world"),
       with(markOver(0, 5), [](TextMark& m) { m.bold = m.italic = true; }),
       {QStringLiteral("“Hello” (1–5): Bold · Italic")}},
      {"every style in order",
       QStringLiteral("abc"),
       with(markOver(1, 2),
            [](TextMark& m) {
              // All styles on one mark share a single line, joined in a fixed order that ends with
              // the link and the note that automatic linking is off.
              m.code = true;
              m.underline = true;
              m.strikethrough = true;
              m.color = WritingColor::gray;
              m.highlight = WritingColor::purple;
              m.link = QStringLiteral("https://a.example");
              m.linkDisabled = true;
            }),
       {QStringLiteral("“bc” (2–3): Code · Underline · Strikethrough · Text color: Gray · Highlight: Purple · "
                       "Link: https://a.example · Automatic link disabled")}},
      {"length zero", QStringLiteral("abc"), with(markOver(1, 0), [](TextMark& m) { m.bold = true; }), {}},
      {"negative start", QStringLiteral("abc"), with(markOver(-1, 2), [](TextMark& m) { m.bold = true; }), {}},
      {"past the end", QStringLiteral("abc"), with(markOver(2, 2), [](TextMark& m) { m.bold = true; }), {}},
      {"nothing but a disabled link off",
       QStringLiteral("abc"),
       with(markOver(0, 1), [](TextMark& m) { m.linkDisabled = false; }),
       {}},
      {"titled link chip",
       QStringLiteral("a") + chip,
       with(markOver(1, 1), [&](TextMark& m) { m.linkMention = titled; }),
       {QStringLiteral("“Example” (2–2): Link: https://example.com/a-page")}},
      {"link chip without a title",
       chip,
       with(markOver(0, 1), [&](TextMark& m) { m.linkMention = untitled; }),
       {QStringLiteral("“") + untitled.fallbackTitle() + QStringLiteral("” (1–1): Link: https://example.com/a-page")}},
      {"the mention wins over the plain link",
       chip,
       with(markOver(0, 1),
            [&](TextMark& m) {
              // Both links are set with different addresses, so the expected line shows which one
              // is used; the other must not appear beside it.
              m.linkMention = titled;
              m.link = QStringLiteral("https://other.example");
            }),
       {QStringLiteral("“Example” (1–1): Link: https://example.com/a-page")}},
      {"exactly 48 characters",
       fortyEight,
       with(markOver(0, 48), [](TextMark& m) { m.bold = true; }),
       {QStringLiteral("“") + fortyEight + QStringLiteral("” (1–48): Bold")}},
      {"49 characters",
       fortyEight + QStringLiteral("y"),
       with(markOver(0, 49), [](TextMark& m) { m.bold = true; }),
       {QStringLiteral("“") + fortyEight + QStringLiteral("…” (1–49): Bold")}},
  };
  // Each mark is passed alone in its list, so an expected empty result means that this very mark
  // was dropped.
  for (const Case& c : cases)
    EXPECT_EQ(SyncReviewText::markDetails(c.text, {c.mark}, QString(), kEnglish), c.lines) << c.name;
}

TEST(SyncReviewContent, DateChipsReadAsTheWordDate) {
  // The chip follows three characters, so offset 3 is printed as 4–4.
  TextMark date = markOver(3, 1);
  date.dateMention = noonMention(false);
  const QStringList lines =
      SyncReviewText::markDetails(QStringLiteral("On ") + DateMention::character(), {date}, QString(), kEnglish);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("“Date” (4–4): Date: Mar 4, 2026 · UTC · Reminder off")))
      << lines[0].toStdString();
}

TEST(SyncReviewContent, ExcerptsCountWhatTheReaderSees) {
  // Flags are two code units each and one character each.
  QString flags;
  // A flag is a pair of regional indicators, and each of those takes two UTF-16 units, so one flag
  // is 4 units long in a QString.
  for (int i = 0; i < 49; ++i) flags += QString::fromUcs4(U"\U0001F1EB\U0001F1F7");
  const QString cut = SyncReviewText::excerpt(flags, 48);
  // 48 flags are 192 units. Counting units instead would stop after 12 flags, and a limit that is
  // no multiple of 4 could split one.
  EXPECT_EQ(cut, flags.left(48 * 4) + QStringLiteral("…"));
}

TEST(SyncReviewContent, ProportionsInTheirShortestForm) {
  // A whole number keeps one decimal place.
  EXPECT_EQ(SyncReviewText::shortestDecimal(1.0), QStringLiteral("1.0"));
  EXPECT_EQ(SyncReviewText::shortestDecimal(0.5), QStringLiteral("0.5"));
  // Sixteen digits are the fewest that read back as the same double.
  EXPECT_EQ(SyncReviewText::shortestDecimal(1.0 / 3.0), QStringLiteral("0.3333333333333333"));
}

} // namespace
} // namespace velmora
