#include "core/import/NotionIdentity.h"
#include "core/import/NotionNotes.h"
#include "core/import/NotionPages.h"
#include "tests/core/import/NotionTestIDs.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test_support::kID;
const QString kSibling = QStringLiteral("fedcba9876543210fedcba9876543210");
using velmora::test_support::kBatch;
const QString kStored = QString(64, QLatin1Char('e'));

class NotionHtmlPage : public ::testing::Test {
protected:
  NotionHtmlPage() {
    pages.insert(path);
    pages.insert(QStringLiteral("Folder/Sibling ") + kSibling + QStringLiteral(".html"));
    files.insert(QStringLiteral("Folder/My Photo.png"), {QStringLiteral("Folder/My Photo.png"), kStored, 10});
  }

  NotionPageContext context(const QString& at = {}) const {
    const QString page = at.isEmpty() ? path : at;
    return {page, kID, NotionIdentity::title(page), &files, &pages, kBatch, QTimeZone("Europe/Berlin")};
  }

  NotionPageContent convert(const QString& html, const QString& at = {}) const {
    auto content = NotionImporter::convertHTML(html, context(at));
    if (!content) throw std::runtime_error(content.error().description().toStdString());
    if (!*content) throw std::runtime_error("not a page");
    return std::move(**content);
  }

  QString path = QStringLiteral("Folder/Page ") + kID + QStringLiteral(".html");
  NotionFileIndex files;
  NotionPagePaths pages;
};

QString importAddress() { return QStringLiteral("velmora://import/") + kBatch + QLatin1Char('/') + kStored; }

TEST_F(NotionHtmlPage, TitlesAndIndexFiles) {
  const NotionPageContent titled =
      convert(QStringLiteral("<article><header><h1 class=page-title> Real  title </h1></header><p>Body</p></article>"));
  EXPECT_EQ(titled.title, QStringLiteral("Real title"));
  ASSERT_EQ(titled.blocks.size(), 1u) << "the title element does not come back as a heading";
  EXPECT_EQ(titled.blocks[0].text, QStringLiteral("Body"));

  EXPECT_EQ(convert(QStringLiteral("<h1 class=page-title>   </h1><p>x</p>")).title, QStringLiteral("Page"));

  const auto index = NotionImporter::convertHTML(QStringLiteral("<ul><li>link</li></ul>"), context(QStringLiteral("index.html")));
  ASSERT_TRUE(index);
  EXPECT_FALSE(*index) << "an index without title and article is not a page";
  EXPECT_EQ(convert(QStringLiteral("<article><p>x</p></article>"), QStringLiteral("Export/Index.HTML")).title,
            QStringLiteral("Index"));
}

TEST_F(NotionHtmlPage, DepthGuard) {
  // document 0, html 1, body 2: the text under k divs is at depth k + 3.
  auto nested = [](int divs) { return QString(QStringLiteral("<div>")).repeated(divs) + QStringLiteral("x"); };
  EXPECT_NO_THROW(convert(nested(97)));
  const auto deep = NotionImporter::convertHTML(nested(98), context());
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().description(), QStringLiteral("This page is too deeply nested to convert safely."));
}

TEST_F(NotionHtmlPage, EmbeddedContentBecomesLinksOrDisappears) {
  const NotionPageContent content = convert(QStringLiteral(
      "<iframe src=\"https://example.com/video?a=1&amp;b=2\"></iframe>"
      "<object data=\"https://example.com/doc\"><embed src=\"https://example.com/inner\"></object>"
      "<embed src=\"javascript:alert(1)\">"));
  ASSERT_EQ(content.blocks.size(), 2u) << "the embed inside the removed object is passed over";
  EXPECT_EQ(content.blocks[0].text, QStringLiteral("https://example.com/video?a=1&b=2"));
  ASSERT_EQ(content.blocks[0].marks.size(), 1u);
  EXPECT_EQ(content.blocks[0].marks[0].link, QStringLiteral("https://example.com/video?a=1&b=2"));
  EXPECT_EQ(content.blocks[1].text, QStringLiteral("https://example.com/doc"));
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::embedded));
}

TEST_F(NotionHtmlPage, CheckBoxesBecomeToDos) {
  const NotionPageContent content = convert(QStringLiteral(
      "<ul class=to-do-list><li><div class=\"checkbox checkbox-on\"></div> <span>done</span></li>"
      "<li><input class=checkbox type=text> open</li></ul>"));
  ASSERT_EQ(content.blocks.size(), 2u);
  EXPECT_EQ(content.blocks[0].kind, BlockKind::todo);
  EXPECT_TRUE(content.blocks[0].checked);
  EXPECT_EQ(content.blocks[1].kind, BlockKind::todo);
  EXPECT_FALSE(content.blocks[1].checked);
}

TEST_F(NotionHtmlPage, DatesBecomeChipsOrReadableText) {
  const NotionPageContent content = convert(QStringLiteral(
      "<p>On <time datetime=\"2024-03-05\">@March 5, 2024</time> and <time datetime=\"2024-03-05T10:00\">later</time> "
      "and <time datetime=\"2024-03-06T08:00\">2024-03-06T08:00</time> and <time datetime=\"2024-02-30\">x</time></p>"));
  ASSERT_EQ(content.blocks.size(), 1u);
  const Block& block = content.blocks[0];
  EXPECT_EQ(block.text, QStringLiteral("On \uFFFC and 2024-03-05 10:00 and 2024-03-06T08:00 and 2024-02-30"));
  ASSERT_EQ(block.marks.size(), 1u);
  const TextMark& chip = block.marks[0];
  EXPECT_EQ(chip.start, 3);
  EXPECT_EQ(chip.length, 1);
  ASSERT_TRUE(chip.dateMention);
  EXPECT_EQ(chip.dateMention->id, NotionIdentity::stableID(QStringLiteral("date:") + kID + QStringLiteral(":0")));
  EXPECT_EQ(chip.dateMention->date.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone("Europe/Berlin")));
  EXPECT_FALSE(chip.dateMention->reminder);
  EXPECT_EQ(chip.dateMention->timeZoneID, QStringLiteral("Europe/Berlin"));
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::dates));
}

TEST_F(NotionHtmlPage, LinksAndMediaAreRewritten) {
  const NotionPageContent content = convert(QStringLiteral(
      "<p><a href=\"Sibling%20") + kSibling + QStringLiteral(".html\">Sibling</a> and <a href=\"#top\">top</a></p>"
      "<img alt=\"A caption\" src=\"My%20Photo.png\">"
      "<img src=\"My%20Photo.png\">"
      "<img src=\"https://example.com/remote.png\">"
      "<img src=\"missing/\">"
      "<video src=\"https://example.com/v.mp4\"><source src=\"https://example.com/inner.mp4\"></video>"));
  ASSERT_EQ(content.blocks.size(), 6u);
  ASSERT_EQ(content.blocks[0].marks.size(), 1u);
  EXPECT_EQ(content.blocks[0].marks[0].link, NotionIdentity::pageAddress(kSibling));
  EXPECT_TRUE(content.blocks[0].text.contains(QStringLiteral("top (#top)")))
      << "kept as the export wrote it, which the reader then keeps as text";
  EXPECT_EQ(content.blocks[1].text, QStringLiteral("A caption"));
  EXPECT_EQ(content.blocks[1].marks[0].link, importAddress());
  EXPECT_EQ(content.blocks[2].text, QStringLiteral("My Photo.png"));
  EXPECT_EQ(content.blocks[2].marks[0].link, importAddress());
  EXPECT_EQ(content.blocks[3].marks[0].link, QStringLiteral("https://example.com/remote.png"));
  EXPECT_EQ(content.blocks[4].text, QStringLiteral("missing"));
  EXPECT_TRUE(content.blocks[4].marks.empty());
  EXPECT_EQ(content.blocks[5].text, QStringLiteral("v.mp4")) << "the source inside the removed video is passed over";
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::media));
}

TEST_F(NotionHtmlPage, StructureAndCommentNotes) {
  const NotionPageContent plain = convert(QStringLiteral("<p>x</p>"));
  EXPECT_TRUE(plain.adaptations.empty());
  const NotionPageContent structured = convert(QStringLiteral(
      "<article><p>x</p></article><span><details><summary>Someone</summary>A comment</details></span>"
      "<div class=column-list><div>a</div></div>"));
  EXPECT_TRUE(structured.adaptations.contains(NotionNotes::comments));
  EXPECT_TRUE(structured.adaptations.contains(NotionNotes::structure));
}

TEST_F(NotionHtmlPage, EmptyDescriptionsAndDecorationsGo) {
  const NotionPageContent content = convert(QStringLiteral(
      "<article><header><img class=page-cover-image src=cover.png><div class=page-header-icon>X</div>"
      "<h1 class=page-title>T</h1><p class=page-description> </p></header><style>p{}</style><script>x()</script>"
      "<p>Body</p></article>"));
  ASSERT_EQ(content.blocks.size(), 1u);
  EXPECT_EQ(content.blocks[0].text, QStringLiteral("Body"));
  EXPECT_FALSE(content.adaptations.contains(NotionNotes::media)) << "the cover went before media were looked at";
}

TEST_F(NotionHtmlPage, MarkdownPages) {
  const QString md = QStringLiteral("Folder/Notes ") + kID + QStringLiteral(".md");
  NotionPageContent content = NotionImporter::convertMarkdown(
      QStringLiteral("# Notes\n\nSee [sibling](Sibling%20") + kSibling + QStringLiteral(".html) and ![p](My%20Photo.png)\n"),
      context(md));
  EXPECT_EQ(content.title, QStringLiteral("Notes"));
  ASSERT_FALSE(content.blocks.empty());
  EXPECT_NE(content.blocks[0].kind, BlockKind::heading1) << "the repeated title heading is dropped";
  bool sibling = false;
  for (const TextMark& mark : content.blocks[0].marks) sibling |= mark.link == NotionIdentity::pageAddress(kSibling);
  EXPECT_TRUE(sibling);

  for (const char* kept : {"# Other\n\nx", "## Notes\n\nx"}) {
    content = NotionImporter::convertMarkdown(QString::fromLatin1(kept), context(md));
    EXPECT_EQ(content.blocks.size(), 2u) << kept;
  }
}

} // namespace
