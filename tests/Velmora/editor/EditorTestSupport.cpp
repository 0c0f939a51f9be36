/*
 * Builds the shared input of the editor tests: a fixed typography context and a list of blocks
 * that covers the block kinds with their marks, tasks, media and table data. Both are made anew on
 * each call and hold constant values, so renderings from separate calls can be compared and a test
 * may change its copy. Mark positions are written as plain offsets into the texts, so editing a
 * text means moving its marks too.
 */
#include "EditorTestSupport.h"

namespace velmora::testing {

// Renderings are comparable only when made with the same context, so tests take it from here.
// Everything but the width keeps its default.
TypographyContext testContext() {
  TypographyContext context;
  context.width = 600;
  return context;
}

std::vector<Block> fixtureBlocks() {
  std::vector<Block> blocks;
  // U+FFFC, the object replacement character, is the one character a chip occupies in the text.
  // The mark over it carries what the chip shows.
  const QString chip = QString(QChar(0xFFFC));

  blocks.push_back(block("H1", BlockKind::heading1, "Plans"));
  Block prose = block("P1", BlockKind::paragraph, "Bold italic code link under strike colour mark off");
  // The offsets follow the words: "Bold" is 0 to 3, "italic" starts at 5 and "code" at 12. The
  // marks added below go on in ascending order up to "off" at 47.
  prose.marks = {TextMark{.start = 0, .length = 4, .bold = true}, TextMark{.start = 5, .length = 6, .italic = true},
                 TextMark{.start = 12, .length = 4, .code = true}};
  TextMark link{.start = 17, .length = 4};
  link.link = QStringLiteral("https://example.com/a");
  TextMark underline{.start = 22, .length = 5};
  underline.underline = true;
  TextMark strike{.start = 28, .length = 6};
  strike.strikethrough = true;
  TextMark colour{.start = 35, .length = 6};
  colour.color = WritingColor::blue;
  TextMark highlight{.start = 42, .length = 4};
  highlight.highlight = WritingColor::yellow;
  TextMark disabled{.start = 47, .length = 3};
  disabled.link = QStringLiteral("https://example.com/b");
  disabled.linkDisabled = true;
  prose.marks.insert(prose.marks.end(), {link, underline, strike, colour, highlight, disabled});
  blocks.push_back(prose);

  blocks.push_back(block("H2", BlockKind::heading2, "Lists"));
  blocks.push_back(block("BU", BlockKind::bullet, "A point"));
  Block numbered = block("NU", BlockKind::numbered, "A step");
  numbered.indent = 1;
  blocks.push_back(numbered);

  Block todo = block("T1", BlockKind::todo, "Call on " + chip + " about " + chip);
  // "Call on " is 8 characters, so the first chip is at 8. " about " adds 7 after it, which puts
  // the second at 16.
  TextMark date{.start = 8, .length = 1};
  date.dateMention = DateMention{QStringLiteral("D1"), Timestamp{700000000}, true, QStringLiteral("Europe/Berlin")};
  TextMark linkChip{.start = 16, .length = 1};
  linkChip.linkMention = LinkMention{QStringLiteral("https://example.org/notes"), QStringLiteral("Notes")};
  todo.marks = {date, linkChip};
  todo.task = TaskPlanning::make(false, Timestamp{699000000});
  todo.task->planned = TaskDay{2023, 3, 4};
  blocks.push_back(todo);
  Block done = block("T2", BlockKind::todo, "Done already");
  done.checked = true;
  done.task = TaskPlanning::make(false, Timestamp{699000000});
  done.task->completed = Timestamp{699500000};
  blocks.push_back(done);

  blocks.push_back(block("H3", BlockKind::heading3, "More"));
  // U+2028 breaks the line without ending the paragraph, so the quote remains one block.
  blocks.push_back(block("QU", BlockKind::quote, "Said once\u2028and again"));
  Block callout = block("CA", BlockKind::callout, "Careful");
  callout.setCalloutIcon(QStringLiteral("💡"));
  blocks.push_back(callout);
  // A folded toggle with its children (folding is the shown list's business:
  // the text holds whatever it is given).
  blocks.push_back(block("TG", BlockKind::toggle, "Details"));
  Block child = block("TC", BlockKind::paragraph, "Inside the toggle");
  child.indent = 1;
  blocks.push_back(child);

  Block code = block("CO", BlockKind::code, "int main() {\n  return 0;\n}");
  code.setCodeLanguage(QStringLiteral("cpp"));
  blocks.push_back(code);
  blocks.push_back(block("DV", BlockKind::divider));

  Block table = block("TB", BlockKind::table);
  table.indent = 1;
  table.cells = {{"Name", "Age"}, {"Ada", "36"}, {"Alan", "41"}};
  TextMark cellBold{.start = 0, .length = 3, .bold = true};
  // Indexed by row, then column, then mark. Rows may be shorter than the table: the first has no
  // entries and the second covers just "Ada".
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{}, {{cellBold}}, {{}, {cellBold}}};
  // "41" has 2 characters, so the copied mark of length 3 would reach past the cell's end.
  table.cellMarks->at(2).at(1).at(0).length = 2;
  SimpleTableStyle style;
  style.headerColumn = true;
  table.tablePresentation = style;
  blocks.push_back(table);

  Block image = block("IM", BlockKind::image, "A caption");
  WritingMedia media;
  media.assetID = QString(64, QLatin1Char('a'));
  media.name = QStringLiteral("photo.png");
  media.mimeType = QStringLiteral("image/png");
  media.width = 640;
  media.height = 480;
  image.media = media;
  image.marks = {TextMark{.start = 2, .length = 7, .italic = true}};
  blocks.push_back(image);
  for (BlockKind kind : {BlockKind::video, BlockKind::audio, BlockKind::file, BlockKind::pdf}) {
    // The kind's number goes into the id, which keeps the four ids distinct.
    Block embedded = block(QStringLiteral("M%1").arg(static_cast<int>(kind)), kind);
    WritingMedia file;
    file.remoteURL = QStringLiteral("https://example.com/file");
    file.name = QStringLiteral("file");
    file.mimeType = QStringLiteral("application/octet-stream");
    embedded.media = file;
    blocks.push_back(embedded);
  }
  blocks.push_back(block("BM", BlockKind::bookmark, "https://example.com/article"));
  blocks.push_back(block("EQ", BlockKind::equation, "e^{i\\pi} + 1 = 0"));
  blocks.push_back(block("TO", BlockKind::contents));
  Block emptyCode = block("EC", BlockKind::code);
  blocks.push_back(emptyCode);
  // An empty block at the end has no character to carry its attributes, so they are found only in
  // the text's trailing attributes. Adding a block after it would lose that case.
  blocks.push_back(block("LT", BlockKind::todo));
  return blocks;
}

} // namespace velmora::testing
