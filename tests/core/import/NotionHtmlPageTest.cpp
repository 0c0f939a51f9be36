/*
 * Feeds small HTML and Markdown pages to NotionImporter and checks the blocks, marks, title and
 * adaptation notes that come back. The fixture holds two known page paths and one stored photo,
 * and context() hands both indexes to the converter by pointer, so links and images in a test
 * resolve against them. HTML mostly goes through convert(), which unwraps the layered result and
 * throws when there is no page; Markdown tests call convertMarkdown directly, since it returns its
 * content without an error layer. Table-driven tests compare a whole page through outline(), which
 * gives one line per block with kind, indent and text.
 */
#include "core/import/NotionIdentity.h"
#include "core/import/NotionNotes.h"
#include "core/import/NotionPages.h"
#include "core/interchange/MarkdownReader.h"
#include "tests/core/import/NotionTestIDs.h"
#include "tests/core/interchange/ReaderTestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test_support::kID;
using velmora::testing::marksOf;
using velmora::testing::outline;
// The id of the second registered page. A link whose file name carries it must turn into that
// page's address.
const QString kSibling = QStringLiteral("fedcba9876543210fedcba9876543210");
using velmora::test_support::kBatch;
// Sixty-four characters, as long as the digests NotionIdentity::hash gives. A link to the indexed
// photo has to end in this stored name, not in the photo's own file name.
const QString kStored = QString(64, QLatin1Char('e'));

// Each test gets a fresh instance, so the indexes filled in the constructor are the same at the
// start of every test.
class NotionHtmlPage : public ::testing::Test {
protected:
  // path is declared further down but has a default initializer, which runs before this body;
  // inserting it here is therefore well defined.
  NotionHtmlPage() {
    pages.insert(path);
    pages.insert(QStringLiteral("Folder/Sibling ") + kSibling + QStringLiteral(".html"));
    // The key is the decoded path from the export's root. Pages in Folder refer to it as
    // My%20Photo.png, so a match needs both percent decoding and resolution against the page's
    // folder.
    files.insert(QStringLiteral("Folder/My Photo.png"), {QStringLiteral("Folder/My Photo.png"), kStored, 10});
  }

  // The result points into this fixture's files and pages and must not outlive it. An empty
  // argument selects the default page.
  NotionPageContext context(const QString& at = {}) const {
    const QString page = at.isEmpty() ? path : at;
    // The page id stays kID whatever path is given; the fallback title follows the path, so the
    // default page gives "Page".
    return {page, kID, NotionIdentity::title(page), &files, &pages, kBatch, QTimeZone("Europe/Berlin")};
  }

  // Tells the two ways of getting no content apart: an error throws its description, and a
  // successful result that holds nothing throws "not a page". Either exception fails the calling
  // test, so tests that expect such an outcome call convertHTML themselves.
  NotionPageContent convert(const QString& html, const QString& at = {}) const {
    auto content = NotionImporter::convertHTML(html, context(at));
    if (!content) throw std::runtime_error(content.error().description().toStdString());
    if (!*content) throw std::runtime_error("not a page");
    // The first star opens the outcome and the second the optional inside it. content is
    // deliberately not const, or the move would fall back to a copy.
    return std::move(**content);
  }

  QString path = QStringLiteral("Folder/Page ") + kID + QStringLiteral(".html");
  NotionFileIndex files;
  NotionPagePaths pages;
};

// The address expected for the stored photo: the import scheme, then the batch, then the stored
// name.
QString importAddress() {
  return QStringLiteral("velmora://import/") + kBatch + QLatin1Char('/') + kStored;
}

TEST_F(NotionHtmlPage, TitlesAndIndexFiles) {
  // The title is trimmed and its inner run of spaces collapsed, so " Real  title " reads "Real
  // title".
  const NotionPageContent titled =
      convert(QStringLiteral("<article><header><h1 class=page-title> Real  title </h1></header><p>Body</p></article>"));
  EXPECT_EQ(titled.title, QStringLiteral("Real title"));
  ASSERT_EQ(titled.blocks.size(), 1u) << "the title element does not come back as a heading";
  EXPECT_EQ(titled.blocks[0].text, QStringLiteral("Body"));

  // A title element holding nothing but spaces counts as absent, and the title from the file name
  // takes over.
  EXPECT_EQ(convert(QStringLiteral("<h1 class=page-title>   </h1><p>x</p>")).title, QStringLiteral("Page"));

  // Called directly because convert() would throw here: this input succeeds but yields no page.
  const auto index =
      NotionImporter::convertHTML(QStringLiteral("<ul><li>link</li></ul>"), context(QStringLiteral("index.html")));
  ASSERT_TRUE(index);
  EXPECT_FALSE(*index) << "an index without title and article is not a page";
  // An article element is enough to make an index file a page, and the capitals in Index.HTML do
  // not disturb the title taken from it.
  EXPECT_EQ(convert(QStringLiteral("<article><p>x</p></article>"), QStringLiteral("Export/Index.HTML")).title,
            QStringLiteral("Index"));
}

TEST_F(NotionHtmlPage, DepthGuard) {
  // document 0, html 1, body 2: the text under k divs is at depth k + 3.
  auto nested = [](int divs) { return QString(QStringLiteral("<div>")).repeated(divs) + QStringLiteral("x"); };
  // With 97 divs the text lies at depth 100 and converts; with 98 it lies at 101 and is refused.
  // The two calls together fix the limit to the exact level, so a change to how depth is counted
  // shows up here.
  EXPECT_NO_THROW(convert(nested(97)));
  const auto deep = NotionImporter::convertHTML(nested(98), context());
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().description(), QStringLiteral("This page is too deeply nested to convert safely."));
}

TEST_F(NotionHtmlPage, EmbeddedContentBecomesLinksOrDisappears) {
  // Three outer elements, two results: the iframe and the object become links to their addresses,
  // while the javascript: address leaves no block at all.
  const NotionPageContent content = convert(
      QStringLiteral("<iframe src=\"https://example.com/video?a=1&amp;b=2\"></iframe>"
                     "<object data=\"https://example.com/doc\"><embed src=\"https://example.com/inner\"></object>"
                     "<embed src=\"javascript:alert(1)\">"));
  ASSERT_EQ(content.blocks.size(), 2u) << "the embed inside the removed object is passed over";
  // The entity &amp; is decoded once, both in the visible text and in the link.
  EXPECT_EQ(content.blocks[0].text, QStringLiteral("https://example.com/video?a=1&b=2"));
  ASSERT_EQ(content.blocks[0].marks.size(), 1u);
  EXPECT_EQ(content.blocks[0].marks[0].link, QStringLiteral("https://example.com/video?a=1&b=2"));
  EXPECT_EQ(content.blocks[1].text, QStringLiteral("https://example.com/doc"));
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::embedded));
}

TEST_F(NotionHtmlPage, CheckBoxesBecomeToDos) {
  // The class decides, not the element or its type: a div with checkbox-on is a ticked box, and an
  // input of class checkbox is an open one although its type is text and its list lacks the
  // to-do-list class.
  const NotionPageContent content = convert(
      QStringLiteral("<ul class=to-do-list><li><div class=\"checkbox checkbox-on\"></div> <span>done</span></li>"
                     "<li><input class=checkbox type=text> open</li></ul>"));
  ASSERT_EQ(content.blocks.size(), 2u);
  EXPECT_EQ(content.blocks[0].kind, BlockKind::todo);
  EXPECT_TRUE(content.blocks[0].checked);
  EXPECT_EQ(content.blocks[1].kind, BlockKind::todo);
  EXPECT_FALSE(content.blocks[1].checked);
}

TEST_F(NotionHtmlPage, DatesBecomeChipsOrReadableText) {
  // Four forms of time element: a plain day, a day with a time, one whose text already equals its
  // datetime value, and a day that does not exist.
  const NotionPageContent content = convert(QStringLiteral(
      "<p>On <time datetime=\"2024-03-05\">@March 5, 2024</time> and <time datetime=\"2024-03-05T10:00\">later</time> "
      "and <time datetime=\"2024-03-06T08:00\">2024-03-06T08:00</time> and <time "
      "datetime=\"2024-02-30\">x</time></p>"));
  ASSERT_EQ(content.blocks.size(), 1u);
  const Block& block = content.blocks[0];
  // The plain day becomes the object replacement character that carries the chip. The second shows
  // its datetime value with a space for the T instead of the word "later", the third keeps its
  // text unchanged, and 2024-02-30 appears as written in the attribute instead of "x".
  EXPECT_EQ(block.text, QStringLiteral("On \uFFFC and 2024-03-05 10:00 and 2024-03-06T08:00 and 2024-02-30"));
  ASSERT_EQ(block.marks.size(), 1u);
  const TextMark& chip = block.marks[0];
  // "On " takes positions 0 to 2, so the chip sits at 3 and covers the one replacement character.
  EXPECT_EQ(chip.start, 3);
  EXPECT_EQ(chip.length, 1);
  ASSERT_TRUE(chip.dateMention);
  // The id is derived from the page id and the number 0, so converting the same page again yields
  // the same chip.
  EXPECT_EQ(chip.dateMention->id, NotionIdentity::stableID(QStringLiteral("date:") + kID + QStringLiteral(":0")));
  // A day without a time means midnight in the context's time zone, not in UTC or the machine's
  // zone.
  EXPECT_EQ(chip.dateMention->date.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone("Europe/Berlin")));
  EXPECT_FALSE(chip.dateMention->reminder);
  EXPECT_EQ(chip.dateMention->timeZoneID, QStringLiteral("Europe/Berlin"));
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::dates));
}

TEST_F(NotionHtmlPage, LinksAndMediaAreRewritten) {
  // Six blocks are expected: the paragraph with both links, four images and the video. Each image
  // takes a different route: with a caption, without one, remote, and not in the index.
  const NotionPageContent content =
      convert(QStringLiteral("<p><a href=\"Sibling%20") + kSibling +
              QStringLiteral(
                  ".html\">Sibling</a> and <a href=\"#top\">top</a></p>"
                  "<img alt=\"A caption\" src=\"My%20Photo.png\">"
                  "<img src=\"My%20Photo.png\">"
                  "<img src=\"https://example.com/remote.png\">"
                  "<img src=\"missing/\">"
                  "<video src=\"https://example.com/v.mp4\"><source src=\"https://example.com/inner.mp4\"></video>"));
  ASSERT_EQ(content.blocks.size(), 6u);
  ASSERT_EQ(content.blocks[0].marks.size(), 1u);
  // Sibling%20 is decoded and looked up in the page's folder, and the link then names the page by
  // its id instead of its file.
  EXPECT_EQ(content.blocks[0].marks[0].link, NotionIdentity::pageAddress(kSibling));
  EXPECT_TRUE(content.blocks[0].text.contains(QStringLiteral("top (#top)")))
      << "kept as the export wrote it, which the reader then keeps as text";
  // The alt text is shown when there is one; the next image has none and shows its file name. Both
  // lead to the same stored bytes.
  EXPECT_EQ(content.blocks[1].text, QStringLiteral("A caption"));
  EXPECT_EQ(content.blocks[1].marks[0].link, importAddress());
  EXPECT_EQ(content.blocks[2].text, QStringLiteral("My Photo.png"));
  EXPECT_EQ(content.blocks[2].marks[0].link, importAddress());
  // A remote image is not in the file index and keeps its own web address.
  EXPECT_EQ(content.blocks[3].marks[0].link, QStringLiteral("https://example.com/remote.png"));
  // The trailing slash is dropped before the name is taken, so the text is "missing" and not
  // empty. With no file to lead to, the block carries no mark.
  EXPECT_EQ(content.blocks[4].text, QStringLiteral("missing"));
  EXPECT_TRUE(content.blocks[4].marks.empty());
  EXPECT_EQ(content.blocks[5].text, QStringLiteral("v.mp4")) << "the source inside the removed video is passed over";
  EXPECT_TRUE(content.adaptations.contains(NotionNotes::media));
}

TEST_F(NotionHtmlPage, StructureAndCommentNotes) {
  // The counterpart to the checks below: a simple paragraph must not raise any note, or the notes
  // would say nothing about a page.
  const NotionPageContent plain = convert(QStringLiteral("<p>x</p>"));
  EXPECT_TRUE(plain.adaptations.empty());
  // The details element behind the article is what counts as a comment, and the column list is
  // what raises the structure note.
  const NotionPageContent structured = convert(
      QStringLiteral("<article><p>x</p></article><span><details><summary>Someone</summary>A comment</details></span>"
                     "<div class=column-list><div>a</div></div>"));
  EXPECT_TRUE(structured.adaptations.contains(NotionNotes::comments));
  EXPECT_TRUE(structured.adaptations.contains(NotionNotes::structure));
}

TEST_F(NotionHtmlPage, EmptyDescriptionsAndDecorationsGo) {
  // Everything but the title and the body must vanish: the cover, the header icon, a description
  // of one space, and the contents of style and script. Any one of them left over would add to the
  // single block expected.
  const NotionPageContent content = convert(QStringLiteral(
      "<article><header><img class=page-cover-image src=cover.png><div class=page-header-icon>X</div>"
      "<h1 class=page-title>T</h1><p class=page-description> </p></header><style>p{}</style><script>x()</script>"
      "<p>Body</p></article>"));
  ASSERT_EQ(content.blocks.size(), 1u);
  EXPECT_EQ(content.blocks[0].text, QStringLiteral("Body"));
  EXPECT_FALSE(content.adaptations.contains(NotionNotes::media)) << "the cover went before media were looked at";
}

// KaTeX's output around a TeX source, as the export writes it.
QString katex(const QString& tex) {
  // The rendered x stands both in the MathML and in the HTML part, so reading anything besides the
  // annotation would put a stray x into the result. tex is inserted as it is, which means callers
  // must escape characters such as < themselves.
  return QStringLiteral("<span class=katex><span class=katex-mathml><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
                        "<semantics><mrow><mi>x</mi></mrow><annotation encoding=\"application/x-tex\">") +
         tex +
         QStringLiteral("</annotation></semantics></math></span><span class=katex-html aria-hidden=true>"
                        "<span class=base><span class=\"mord mathnormal\">x</span></span></span></span>");
}

TEST_F(NotionHtmlPage, CalloutsKeepTheirTextMarksAndIcon) {
  // One callout per case. A case without an icon expects nullopt, which differs from an icon that
  // is an empty string.
  struct Case {
    const char* name;
    QString html;
    std::string outline;
    std::optional<QString> icon;
  };
  const QString icon = QStringLiteral("<div style=\"font-size:1.5em\"><span class=\"icon\">\U0001F4A1</span></div>");
  // Wraps the given content in the figure that makes it a callout; the icon, if any, is simply the
  // first division inside.
  auto callout = [](const QString& inside) {
    return QStringLiteral(
               "<figure class=\"block-color-gray_background callout\" style=\"white-space:pre-wrap;display:flex\" "
               "id=\"c1\">") +
           inside + QStringLiteral("</figure>");
  };
  // A short first division is taken as the icon, with or without the icon class; a long one is
  // writing, and a picture gives no icon. The callout then takes the leading text or first
  // paragraph as its own and leaves the rest as blocks after it. When a heading comes first, the
  // callout stays empty so that the order is kept.
  const Case cases[] = {
      {"text beside an emoji",
       callout(icon + QStringLiteral("<div style=\"width:100%\"><strong>Tip:</strong> keep "
                                     "<em>this</em></div>")),
       "callout 0 'Tip: keep this'", QStringLiteral("\U0001F4A1")},
      {"an image icon is none",
       callout(QStringLiteral("<div><img class=\"icon\" src=\"https://www.notion.so/icons/"
                              "info_gray.svg\"></div><div>Plain</div>")),
       "callout 0 'Plain'", std::nullopt},
      {"without an icon division", callout(QStringLiteral("<div>Only text</div>")), "callout 0 'Only text'",
       std::nullopt},
      {"its first paragraph, then its blocks",
       callout(icon + QStringLiteral("<div><p>First</p><ul><li>child</li></ul><p>more</p></div>")),
       "callout 0 'First'\nbullet 0 'child'\nparagraph 0 'more'", QStringLiteral("\U0001F4A1")},
      {"blocks first: an empty callout before them",
       callout(icon + QStringLiteral("<div><h3>Heading</h3><p>after</p></div>")),
       "callout 0 ''\nheading3 0 'Heading'\nparagraph 0 'after'", QStringLiteral("\U0001F4A1")},
      {"an icon alone", callout(QStringLiteral("<div>\u26A0\uFE0F</div><div></div>")), "callout 0 ''",
       QStringLiteral("\u26A0\uFE0F")},
      {"a long first division is writing",
       callout(QStringLiteral("<div>This is far too long to be the icon of anything</div><div>rest</div>")),
       "callout 0 'This is far too long to be the icon of anything'\nparagraph 0 'rest'", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The paragraph in front shows that text before a callout stays separate, and it fixes the
    // callout's place at index 1.
    const NotionPageContent content = convert(QStringLiteral("<p>before</p>") + c.html);
    ASSERT_FALSE(content.blocks.empty());
    EXPECT_EQ(outline(content.blocks), "paragraph 0 'before'\n" + c.outline);
    EXPECT_EQ(content.blocks[1].calloutIcon(), c.icon);
    EXPECT_TRUE(content.adaptations.contains(NotionNotes::structure));
    // This holds for the picture icon too: it is dropped as decoration and not turned into a media
    // link.
    EXPECT_FALSE(content.adaptations.contains(NotionNotes::media));
  }
  const NotionPageContent marked =
      convert(callout(icon + QStringLiteral("<div><strong>Tip:</strong> keep <em>this</em></div>")));
  ASSERT_EQ(marked.blocks.size(), 1u);
  // Offsets count from the callout's text after the icon is removed. In "Tip: keep this" the bold
  // part is 0 to 3 and "this" starts at 10.
  EXPECT_EQ(marked.blocks[0].marks,
            marksOf({{.start = 0, .length = 4, .bold = true}, {.start = 10, .length = 4, .italic = true}}));

  // A callout inside a callout, and a page's own text that looks like a
  // marker, come out as written.
  const NotionPageContent nested =
      convert(callout(icon + QStringLiteral("<div>Outer") +
                      callout(QStringLiteral("<div>\U0001F525</div><div>Inner</div>")) + QStringLiteral("</div>")) +
              QStringLiteral("<p>VELMORACALLOUT7END stays</p>"));
  // The inner callout follows the outer one at the same indent of 0. The paragraph that merely
  // resembles an internal marker must survive letter for letter.
  EXPECT_EQ(outline(nested.blocks), "callout 0 'Outer'\ncallout 0 'Inner'\nparagraph 0 'VELMORACALLOUT7END stays'");
  ASSERT_EQ(nested.blocks.size(), 3u);
  EXPECT_EQ(nested.blocks[1].calloutIcon(), QStringLiteral("\U0001F525"));
}

TEST_F(NotionHtmlPage, BookmarksKeepTheirAddress) {
  // The card has a favicon, a cover picture and a description. Of its texts, only the title may
  // show up in the result.
  const QString card = QStringLiteral(
      "<div class=bookmark-info><div class=bookmark-text><div class=bookmark-title>An article</div>"
      "<div class=bookmark-description>About things.</div></div><div class=bookmark-href>"
      "<img src=\"https://example.com/favicon.ico\" class=\"icon bookmark-icon\">https://example.com/a/one</div></div>"
      "<img src=\"https://example.com/cover.png\" class=bookmark-image>");
  struct Case {
    const char* name;
    QString html;
    std::string outline;
  };
  // The bookmark class may sit on the figure or on the anchor. A caption becomes a paragraph after
  // the bookmark, and a card without a title gives an empty text and not the address.
  const Case cases[] = {
      {"a figure of class bookmark",
       QStringLiteral("<figure class=bookmark><a href=\"https://example.com/a/one\">") + card +
           QStringLiteral("</a></figure>"),
       "bookmark 0 'An article'"},
      {"an anchor of class bookmark, with a caption",
       QStringLiteral("<figure id=b1><a href=\"https://example.com/a/one\" class=\"bookmark source\">") + card +
           QStringLiteral("</a><figcaption>My <strong>own</strong> note</figcaption></figure>"),
       "bookmark 0 'An article'\nparagraph 0 'My own note'"},
      {"without a title",
       QStringLiteral("<figure class=bookmark><a href=\"https://example.com/a/one\"><div class=bookmark-href>x</div>"
                      "</a></figure>"),
       "bookmark 0 ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NotionPageContent content = convert(c.html);
    EXPECT_EQ(outline(content.blocks), c.outline);
    ASSERT_FALSE(content.blocks.empty());
    const Block& bookmark = content.blocks[0];
    ASSERT_TRUE(bookmark.media);
    // The address comes from the anchor's href and the name from its host. The third case proves
    // the source, since its visible address is just "x".
    EXPECT_EQ(bookmark.media->remoteURL, QStringLiteral("https://example.com/a/one"));
    EXPECT_EQ(bookmark.media->name, QStringLiteral("example.com"));
    EXPECT_EQ(bookmark.media->mimeType, QStringLiteral("text/html"));
    EXPECT_TRUE(bookmark.marks.empty());
    EXPECT_FALSE(content.adaptations.contains(NotionNotes::media)) << "its pictures are part of the card";
  }

  // Addresses that are no web bookmark stay links: a sibling page (which
  // opens the imported page) and a mail address.
  const NotionPageContent links =
      convert(QStringLiteral("<figure><a class=\"bookmark source\" href=\"Sibling%20") + kSibling +
              QStringLiteral(".html\"><div class=bookmark-title>Sibling page</div></a></figure>"
                             "<figure class=bookmark><a href=\"mailto:someone@example.com\">x</a></figure>"));
  // The sibling link keeps the card's title as its text, whereas the mail link shows its address
  // in place of the "x".
  EXPECT_EQ(outline(links.blocks), "paragraph 0 'Sibling page'\nparagraph 0 'mailto:someone@example.com'");
  ASSERT_EQ(links.blocks.size(), 2u);
  ASSERT_EQ(links.blocks[0].marks.size(), 1u);
  EXPECT_EQ(links.blocks[0].marks[0].link, NotionIdentity::pageAddress(kSibling));
  ASSERT_EQ(links.blocks[1].marks.size(), 1u);
  EXPECT_EQ(links.blocks[1].marks[0].link, QStringLiteral("mailto:someone@example.com"));
}

TEST_F(NotionHtmlPage, EquationsAreTheirTeXSource) {
  // The first equation stands alone with line breaks around its source, the second sits inside a
  // sentence beside a zero-width character, and the third figure has no TeX annotation.
  const NotionPageContent content = convert(
      QStringLiteral("<figure id=e1 class=equation><style>@import url('katex.min.css')</style>"
                     "<div class=equation-container><span class=katex-display>") +
      katex(QStringLiteral("\n\\frac{a &lt; b}{2}\n")) +
      QStringLiteral("</span></div></figure><p>Area <span class=notion-text-equation-token contenteditable=false>"
                     "<span></span><span>") +
      katex(QStringLiteral("\\pi r^2")) +
      QStringLiteral("</span><span>&#xFEFF;</span></span> of a circle.</p>"
                     "<figure class=equation><div>no annotation</div></figure>"));
  // The source is trimmed and &lt; decoded, the style text is gone, and so is the zero-width
  // character. Without an annotation there is no equation to build, so the figure falls back to a
  // paragraph with its text.
  EXPECT_EQ(outline(content.blocks),
            "equation 0 '\\frac{a < b}{2}'\nparagraph 0 'Area \\pi r^2 of a circle.'\nparagraph 0 'no annotation'");
  ASSERT_EQ(content.blocks.size(), 3u);
  // Inline TeX is marked as code: "Area " is 5 characters and "\pi r^2" is 7.
  EXPECT_EQ(content.blocks[1].marks, marksOf({{.start = 5, .length = 7, .code = true}}));
}

TEST_F(NotionHtmlPage, ATableOfContentsIsOneContentsBlock) {
  const NotionPageContent content = convert(QStringLiteral(
      "<nav id=t1 class=\"block-color-gray table_of_contents\"><div class=\"table_of_contents-item "
      "table_of_contents-indent-0\"><a class=table_of_contents-link href=\"#4d57a1b2-c3d4-4e5f-8a6b-7c8d9e0f1a2b\">"
      "Basic blocks</a></div><div class=\"table_of_contents-item table_of_contents-indent-1\">"
      "<a class=table_of_contents-link href=\"#6e7f8091\">Math</a></div></nav>"
      "<h1 id=\"4d57a1b2-c3d4-4e5f-8a6b-7c8d9e0f1a2b\">Basic blocks</h1>"));
  // The two entries collapse into one block without text, so their wording is not doubled; the
  // real heading with the same words stays.
  EXPECT_EQ(outline(content.blocks), "contents 0 ''\nheading1 0 'Basic blocks'");
}

TEST_F(NotionHtmlPage, MarkdownAsidesAreCallouts) {
  // This path is not registered in pages. It supplies the folder for relative links and the title
  // "Notes".
  const QString md = QStringLiteral("Folder/Notes ") + kID + QStringLiteral(".md");
  struct Case {
    const char* name;
    const char* markdown;
    std::string outline;
    std::optional<QString> icon;
  };
  // The icon is one whole visible character, however many code points it has: the keycap is three
  // and is taken complete, while the flag behind it stays in the text. Lines up to the first blank
  // line belong to the callout, joined by a line separator that outline() prints as <LS>. Inside a
  // list item the callout takes the item's depth, hence the 1.
  const Case cases[] = {
      {"as the export writes it", "<aside>\n\U0001F4A1 **Notion Tip:** Read the *inline* part.\n\n</aside>\n\nAfter.",
       "callout 0 'Notion Tip: Read the inline part.'\nparagraph 0 'After.'", QStringLiteral("\U0001F4A1")},
      {"without an icon", "<aside>\nJust text\n</aside>", "callout 0 'Just text'", std::nullopt},
      {"an image icon is none",
       "<aside>\n<img src=\"/icons/info_gray.svg\" alt=\"/icons/info_gray.svg\" width=\"40px\" /> With a picture\n\n"
       "</aside>",
       "callout 0 'With a picture'", std::nullopt},
      {"a keycap and a flag", "<aside>\n1\uFE0F\u20E3 \U0001F1EB\U0001F1F7 first\n</aside>",
       "callout 0 '\U0001F1EB\U0001F1F7 first'", QStringLiteral("1\uFE0F\u20E3")},
      {"its text, then its blocks", "<aside>\n\U0001F4A1 Title line\nsecond line\n\n- one\n- two\n\n</aside>",
       "callout 0 'Title line<LS>second line'\nbullet 0 'one'\nbullet 0 'two'", QStringLiteral("\U0001F4A1")},
      {"blocks first", "<aside>\n\U0001F4A1\n\n## Heading\n\n</aside>", "callout 0 ''\nheading2 0 'Heading'",
       QStringLiteral("\U0001F4A1")},
      {"inside a list item", "- item\n\n    <aside>\n    \U0001F525 nested\n    \n    </aside>\n- next",
       "bullet 0 'item'\ncallout 1 'nested'\nbullet 0 'next'", QStringLiteral("\U0001F525")},
      {"inside another", "<aside>\n\U0001F4A1 outer\n\n<aside>\n\U0001F525 inner\n\n</aside>\n\n</aside>",
       "callout 0 'outer'\ncallout 0 'inner'", QStringLiteral("\U0001F4A1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case strings are UTF-8 and hold emoji, so a Latin-1 conversion would break the icon
    // comparison.
    const NotionPageContent content = NotionImporter::convertMarkdown(QString::fromUtf8(c.markdown), context(md));
    EXPECT_EQ(outline(content.blocks), c.outline);
    ASSERT_FALSE(content.blocks.empty());
    // The callout is the first block except in the list case, where the bullet "item" comes before
    // it.
    const Block& callout = content.blocks[0].kind == BlockKind::callout ? content.blocks[0] : content.blocks[1];
    EXPECT_EQ(callout.calloutIcon(), c.icon);
    EXPECT_FALSE(content.adaptations.contains(QStringLiteral("images kept as links")));
  }
  const NotionPageContent marked = NotionImporter::convertMarkdown(
      QStringLiteral("<aside>\n\U0001F4A1 **Tip:** the *inline* part\n\n</aside>"), context(md));
  ASSERT_EQ(marked.blocks.size(), 1u);
  // In "Tip: the inline part" the bold part covers 0 to 3 and "inline" starts at 9 with 6
  // characters, again counted without the icon.
  EXPECT_EQ(marked.blocks[0].marks,
            marksOf({{.start = 0, .length = 4, .bold = true}, {.start = 9, .length = 6, .italic = true}}));

  // Fenced code, and an aside that never closes, read as they always did.
  for (const char* kept : {"```\n<aside>\nx\n</aside>\n```", "<aside>\n\U0001F4A1 open\n\nrest"}) {
    const QString text = QString::fromUtf8(kept);
    // The expected side is the plain reader's own output for the same text, so this checks that
    // the aside handling leaves such input alone without fixing how the reader renders it.
    EXPECT_EQ(outline(NotionImporter::convertMarkdown(text, context(md)).blocks), outline(readMarkdown(text).blocks));
  }
}

TEST_F(NotionHtmlPage, MarkdownPages) {
  const QString md = QStringLiteral("Folder/Notes ") + kID + QStringLiteral(".md");
  // Not const because the loop at the end assigns to it again.
  NotionPageContent content =
      NotionImporter::convertMarkdown(QStringLiteral("# Notes\n\nSee [sibling](Sibling%20") + kSibling +
                                          QStringLiteral(".html) and ![p](My%20Photo.png)\n"),
                                      context(md));
  EXPECT_EQ(content.title, QStringLiteral("Notes"));
  ASSERT_FALSE(content.blocks.empty());
  // The heading "# Notes" equals the title from the file name and would otherwise appear twice, so
  // the first block is already the paragraph.
  EXPECT_NE(content.blocks[0].kind, BlockKind::heading1) << "the repeated title heading is dropped";
  bool sibling = false;
  // The paragraph also holds an image, so the loop accepts the link on any mark and does not rely
  // on their order.
  for (const TextMark& mark : content.blocks[0].marks) sibling |= mark.link == NotionIdentity::pageAddress(kSibling);
  EXPECT_TRUE(sibling);

  for (const char* kept : {"# Other\n\nx", "## Notes\n\nx"}) {
    // A first heading with other words, or with the right words at level 2, is content. Two blocks
    // mean that the heading is still there beside "x".
    content = NotionImporter::convertMarkdown(QString::fromLatin1(kept), context(md));
    EXPECT_EQ(content.blocks.size(), 2u) << kept;
  }
}

} // namespace
