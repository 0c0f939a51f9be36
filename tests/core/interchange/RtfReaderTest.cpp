/*
 * Small RTF strings go through readRTF, and the resulting paragraphs, runs, list entries and table
 * cells are compared with what each construct should give. Most inputs are written by hand, so a
 * failure points at the reader alone. The last test builds a document, sends it through writeRTF
 * and reads it back, so it depends on both directions.
 */
#include "core/interchange/RtfReader.h"
#include "core/interchange/RtfWriter.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

RichTextDocument readRtfText(const char* rtf) {
  // EXPECT_TRUE does not end the test, so a refused input yields an empty document here instead of
  // a read from an empty optional; the caller's own checks then fail too.
  const std::optional<RichTextDocument> document = readRTF(QByteArrayView(rtf));
  EXPECT_TRUE(document.has_value());
  return document.value_or(RichTextDocument{});
}

std::vector<QString> paragraphTexts(const RichTextDocument& document) {
  std::vector<QString> texts;
  for (const RichTextParagraph& paragraph : document.paragraphs) texts.push_back(paragraph.text());
  return texts;
}

RichTextRun styledRun(QString text) {
  RichTextRun run;
  run.text = std::move(text);
  return run;
}

} // namespace

TEST(RtfReader, OnlyRtfIsRead) {
  // White space may precede the opening brace, but the signature must be complete: the cut-off
  // {\rt is refused.
  EXPECT_FALSE(readRTF("hello"));
  EXPECT_FALSE(readRTF(""));
  EXPECT_FALSE(readRTF("{\\rt"));
  EXPECT_TRUE(readRTF("  \r\n{\\rtf1 x}"));
}

TEST(RtfReader, CharacterStylesFollowTheGroupsAndPlainResetsThem) {
  // The colour table opens with an empty entry, so \cf1 is the red one. \fs counts half points, so
  // 48 gives 24. One space after a control word only ends that word, which is why "\plain  reset"
  // with two spaces yields " reset" with one. Font f1 is monospaced by its family, f2 only by its
  // name.
  const RichTextDocument document = readRtfText(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier New;}{\\f2\\fnil Menlo-Regular;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard plain {\\b bold}{\\i it}{\\ul under\\ulnone line}{\\strike gone}{\\f1 code}{\\f2\\i menlo}"
      "{\\cf1\\fs48 big red}\\b\\i both\\plain  reset\\par}");
  ASSERT_EQ(document.paragraphs.size(), 1u);
  const std::vector<RichTextRun>& runs = document.paragraphs[0].runs;
  // Stops the test here on a wrong count, since the lines below index up to runs[10].
  ASSERT_EQ(runs.size(), 11u);
  EXPECT_EQ(runs[0].text, "plain ");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_TRUE(runs[1].bold);
  EXPECT_TRUE(runs[2].italic);
  EXPECT_TRUE(runs[3].underline);
  EXPECT_EQ(runs[4].text, "line");
  EXPECT_FALSE(runs[4].underline);
  EXPECT_TRUE(runs[5].strikethrough);
  EXPECT_TRUE(runs[6].fixedPitch);
  EXPECT_TRUE(runs[7].fixedPitch && runs[7].italic) << "a monospaced font name counts too";
  EXPECT_EQ(runs[8].color, 0xFF0000u);
  EXPECT_EQ(runs[8].pointSize, 24.0);
  EXPECT_TRUE(runs[9].bold && runs[9].italic);
  EXPECT_EQ(runs[10].text, " reset");
  EXPECT_FALSE(runs[10].bold || runs[10].italic);
}

TEST(RtfReader, EscapesAndCodePages) {
  struct Case {
    const char* rtf;
    const char16_t* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94}", u"café € “q”"},
      {"{\\rtf1 \\u8364?\\u-4064?x}", u"€\uF020x"},
      {"{\\rtf1\\uc2 a\\u8226\\'95\\'95b\\uc0\\u8226 c}", u"a•b•c"},
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'82\\'a2}", u"あい"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", u"При"},
      {"{\\rtf1 a\\tab b\\line c\\~d\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
       u"a\tb\u2028c\u00A0d—–‘’“”•"},
      {"{\\rtf1 brace \\{ \\} slash \\\\}", u"brace { } slash \\"},
      {"{\\rtf1 no\r\nbreak\\'0aline}", u"nobreak\u2028line"},
      {"{\\rtf1 a\\bin4 {}\\bb}", u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    const RichTextDocument document = readRtfText(c.rtf);
    ASSERT_EQ(document.paragraphs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].text(), QString::fromUtf16(c.text));
  }
}

TEST(RtfReader, ParagraphsEndAtParAndNothingEmptyTrails) {
  // \par ends a paragraph instead of starting one: two in a row leave an empty paragraph between,
  // while the last one adds nothing. Text without a closing \par still counts.
  EXPECT_EQ(paragraphTexts(readRtfText("{\\rtf1 one\\par two\\par\\par three\\par}")),
            (std::vector<QString>{"one", "two", "", "three"}));
  EXPECT_EQ(paragraphTexts(readRtfText("{\\rtf1 one\\par two}")), (std::vector<QString>{"one", "two"}));
  EXPECT_TRUE(readRtfText("{\\rtf1 }").paragraphs.empty());
}

TEST(RtfReader, DestinationsThatHoldNoTextAreSkipped) {
  // The mark \* lets a reader skip a destination it does not know, and the whole group must go,
  // including text that follows a nested group.
  const RichTextDocument document =
      readRtfText("{\\rtf1{\\fonttbl\\f0 Times;}{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}{\\header H}"
                  "{\\*\\generator Gen;}{\\*\\unknown{nested} text}{\\footnote note}"
                  "{\\*\\bkmkstart b}kept\\par}");
  EXPECT_EQ(paragraphTexts(document), (std::vector<QString>{"kept"}));
}

TEST(RtfReader, ListsThroughTheListTablesAndTheOlderNumbering) {
  // \ls names an override, the override names a list id, and \ilvl picks the level in that list.
  // Format 23 is a bullet and 0 is decimal; the level with format 4 is expected as not numbered.
  // The older \pnlvl counts from 1, so \pnlvl2 becomes level 1. \pard ends list membership, so the
  // last paragraph has none.
  const RichTextDocument document = readRtfText(
      "{\\rtf1{\\*\\listtable{\\list\\listtemplateid9{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ;}}"
      "{\\listlevel\\levelnfc23}\\listid1}{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc4}\\listid2}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}{\\listoverride\\listid2\\ls2}}"
      "\\pard\\ls1\\ilvl0{\\listtext\\tab\\u8226\\tab}top\\par"
      "\\pard\\ls1\\ilvl1{\\listtext\\tab\\u8226\\tab}nested\\par"
      "\\pard\\ls2\\ilvl0{\\listtext 1.\\tab}first\\par"
      "\\pard\\ls2\\ilvl1 letters\\par"
      "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}old bullet\\par"
      "\\pard{\\*\\pn\\pnlvl2\\pndec}old number\\par"
      "\\pard plain\\par}");
  ASSERT_EQ(document.paragraphs.size(), 7u);
  const std::optional<RichTextList> expected[] = {
      RichTextList{false, 0}, RichTextList{false, 1}, RichTextList{true, 0}, RichTextList{false, 1},
      RichTextList{false, 0}, RichTextList{true, 1},  std::nullopt,
  };
  const QString texts[] = {"top", "nested", "first", "letters", "old bullet", "old number", "plain"};
  for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(document.paragraphs[i].text(), texts[i]) << "the marker text is left out";
    EXPECT_EQ(document.paragraphs[i].list, expected[i]);
  }
}

TEST(RtfReader, TablesCellByCellWithTheParagraphsAfterThem) {
  // The two adjacent rows form table 0, and the paragraph after them makes the next row start
  // table 1. A \par inside a cell becomes a line separator, so each cell stays one paragraph. The
  // second cell of the second row has no \intbl of its own and still belongs to the table.
  const RichTextDocument document =
      readRtfText("{\\rtf1 before\\par"
                  "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\pard\\intbl b1\\par b2\\cell\\row"
                  "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row"
                  "\\pard after\\par"
                  "\\trowd\\pard\\intbl second table\\cell\\row\\pard\\par}");
  ASSERT_EQ(document.paragraphs.size(), 8u);
  EXPECT_EQ(document.paragraphs[0].text(), "before");
  EXPECT_FALSE(document.paragraphs[0].cell);
  const RichTextCell cells[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}};
  const QString texts[] = {"a", u"b1\u2028b2"_qs, "c", "d"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(document.paragraphs[static_cast<std::size_t>(i + 1)].cell, cells[i]);
    EXPECT_EQ(document.paragraphs[static_cast<std::size_t>(i + 1)].text(), texts[i]);
  }
  EXPECT_EQ(document.paragraphs[5].text(), "after");
  EXPECT_FALSE(document.paragraphs[5].cell);
  EXPECT_EQ(document.paragraphs[6].cell, (RichTextCell{1, 0, 0}));
  EXPECT_EQ(document.paragraphs[7].text(), "");
}

TEST(RtfReader, HyperlinkFieldsLinkTheirResult) {
  const RichTextDocument document =
      readRtfText("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a\" \\\\o "
                  "\"tip\"}}{\\fldrslt{\\ul the site}}} "
                  "and {\\field{\\*\\fldinst HYPERLINK \\\\l \"anchor\"}{\\fldrslt here}}.\\par}");
  ASSERT_EQ(document.paragraphs.size(), 1u);
  const std::vector<RichTextRun>& runs = document.paragraphs[0].runs;
  // Three runs, because the text after the link, the unlinked "here" and the full stop share one
  // style and are joined.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "the site");
  EXPECT_EQ(runs[1].link, QStringLiteral("https://example.com/a"));
  EXPECT_TRUE(runs[1].underline);
  EXPECT_EQ(runs[2].text, " and here.");
  EXPECT_FALSE(runs[2].link) << "a local anchor alone is no address";
}

TEST(RtfReader, PicturesBecomeOneAttachmentEach) {
  // \shppict and \nonshppict hold two forms of the same picture and must count once, as must an
  // object together with its \result.
  const RichTextDocument document = readRtfText(
      "{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}c"
      "{\\object\\objemb{\\*\\objdata 0102}{\\result{\\pict 00}}}\\par}");
  ASSERT_EQ(document.paragraphs.size(), 1u);
  EXPECT_EQ(document.paragraphs[0].text(), u"a\uFFFCb\uFFFCc\uFFFC"_qs);
  int attachments = 0;
  for (const RichTextRun& run : document.paragraphs[0].runs) attachments += run.attachment ? 1 : 0;
  EXPECT_EQ(attachments, 3);
}

TEST(RtfReader, HostileNestingStaysBoundedAndKeepsLaterText) {
  // A reader that recursed on each brace could exhaust the stack here. The text at the bottom is
  // given up, but the closing braces must still be counted for " after" to land in the outer
  // group.
  QByteArray rtf = "{\\rtf1 ";
  rtf += QByteArray(200000, '{');
  rtf += "deep";
  rtf += QByteArray(200000, '}');
  rtf += " after}";
  const std::optional<RichTextDocument> document = readRTF(rtf);
  ASSERT_TRUE(document);
  EXPECT_EQ(paragraphTexts(*document), (std::vector<QString>{" after"}));
}

TEST(RtfWriter, WhatItWritesReadsBackTheSame) {
  RichTextDocument document;
  RichTextParagraph styled;
  // Braces, the backslash and characters beyond ASCII all need escapes, and the emoji takes two
  // UTF-16 units. Neighbouring runs differ in style, since equal ones would be joined on reading.
  RichTextRun bold = styledRun("Bold {braces} \\ and café € 😀");
  bold.bold = true;
  bold.pointSize = 13;
  RichTextRun code = styledRun(u"code\ttab\u2028line"_qs);
  code.fixedPitch = true;
  code.italic = true;
  RichTextRun link = styledRun("a link");
  link.link = QStringLiteral("https://example.com/?q=1");
  link.underline = true;
  RichTextRun red = styledRun("red struck");
  red.color = 0xCC2200;
  red.strikethrough = true;
  styled.runs = {bold, code, link, red};
  document.paragraphs.push_back(styled);
  // Placed in the middle, because an empty paragraph at the end may not survive reading.
  RichTextParagraph empty;
  document.paragraphs.push_back(empty);
  for (const RichTextList list : {RichTextList{false, 0}, RichTextList{false, 2}, RichTextList{true, 0}}) {
    RichTextParagraph item;
    item.runs = {styledRun("item")};
    item.list = list;
    document.paragraphs.push_back(item);
  }
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      RichTextParagraph cell;
      // The first cell stays without runs, to check that an empty cell keeps its place.
      if (row + column > 0) cell.runs = {styledRun(QStringLiteral("r%1c%2").arg(row).arg(column))};
      cell.cell = RichTextCell{0, row, column};
      document.paragraphs.push_back(cell);
    }
  RichTextParagraph after;
  after.runs = {styledRun("after")};
  document.paragraphs.push_back(after);

  const QByteArray rtf = writeRTF(document);
  // Where char is signed, a byte above 0x7F would be negative and pass the comparison without the
  // cast.
  for (const char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit";
  EXPECT_EQ(readRTF(rtf), document);
}
