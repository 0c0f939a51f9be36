/*
 * Tests the HTML tree used for editing pages, and the separate function that blanks style sheets
 * in a page's head. The tree tests parse a page, pick nodes with selectors, change them and
 * compare the serialised body, so parsing, selecting and writing out are checked together. Others
 * pin the exact limits on depth and node count. The head style test works on bytes alone and needs
 * no tree.
 */
#include "core/import/HtmlEditTree.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Throws on a refused page, which GoogleTest reports as a failure of the running test, so the
// tests can use the tree without checking.
HtmlEditTree parsed(const QByteArray& html) {
  auto tree = HtmlEditTree::parse(html);
  if (!tree) throw std::runtime_error(tree.error().description().toStdString());
  return std::move(*tree);
}

// The id attributes of the matches, in order.
std::string idsOf(const HtmlEditTree& tree, const char* selector) {
  // Joining the ids into one string lets a single comparison check which nodes match, their order
  // and that none comes twice.
  std::string ids;
  for (const HtmlEditNode* node : tree.select(HtmlSelector::of(selector))) {
    if (!ids.empty()) ids += ' ';
    ids += node->attribute("id");
  }
  return ids;
}

TEST(HtmlSelector, ParsesTheSubsetAndRefusesTheRest) {
  for (const char* good : {"p", ".a", "a[href]", "P.A.B[X]", "a, b", "article ~ span details",
                           "article > header > p.page-description", "a>b", "  a  ,  .b  "})
    EXPECT_TRUE(HtmlSelector::parse(good)) << good;
  // Empty alternatives, unfinished parts and valid CSS outside the subset, such as ids,
  // pseudo-classes and attribute values, are all refused rather than ignored.
  for (const char* bad : {"", "a,", ",a", "a >", "[x", ".", "a + b", "a:hover", "#id", "a[x=y]", "*"})
    EXPECT_FALSE(HtmlSelector::parse(bad)) << bad;
  // Tag and attribute names are stored in lower case; the empty middle list is the classes.
  EXPECT_EQ(HtmlSelector::of("A[HREF]").alternatives[0].first, (HtmlCompoundSelector{"a", {}, {"href"}}));
}

TEST(HtmlEditTree, SelectsInDocumentOrderWithEveryCombinator) {
  const HtmlEditTree tree = parsed(R"(
    <article id="a1"><header id="h1"><p id="d1" class="page-description x"></p><div><p id="d2" class="page-description"></p></div></header>
      <p id="d3" class="page-description"></p></article>
    <span id="s1"><details id="t1"></details></span>
    <article id="a2"></article><div><span id="s2"><b><details id="t2"></details></b></span></div>
    <span id="s3"><details id="t3"><details id="t4"></details></details></span>)");
  // Each arrow means a direct child: d2 is left out because a div stands between it and the
  // header, and d3 because it has no header above it.
  EXPECT_EQ(idsOf(tree, "article > header > p.page-description"), "d1");
  EXPECT_EQ(idsOf(tree, "header p.page-description"), "d1 d2");
  // The span s3 follows both articles, and t4 lies inside t3, yet each match is listed once.
  EXPECT_EQ(idsOf(tree, "article ~ span details"), "t1 t3 t4") << "t2's span follows a div, not an article";
  // The order is that of the page, not of the alternatives: a1 comes first although details is
  // named first.
  EXPECT_EQ(idsOf(tree, "details, article"), "a1 t1 a2 t2 t3 t4");
  EXPECT_EQ(idsOf(tree, "p.x.page-description"), "d1");
  EXPECT_EQ(idsOf(tree, "[class]"), "d1 d2 d3");
}

TEST(HtmlEditTree, DepthAndNodeBudgetsAreExact) {
  // document 0, html 1, body 2: k nested divs put their text at depth k + 3.
  auto nested = [](int divs) { return QByteArray("<div>").repeated(divs) + "x" + QByteArray("</div>").repeated(divs); };
  // With 97 divs the text lies at depth 100, the deepest allowed; with 98 it lies at 101 and the
  // page is refused.
  EXPECT_TRUE(HtmlEditTree::parse(nested(97)));
  const auto deep = HtmlEditTree::parse(nested(98));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().description(), QStringLiteral("This page is too deeply nested to convert safely."));
  EXPECT_FALSE(HtmlEditTree::parse(nested(100'000))) << "refused by the scan before parsing";

  // document, html, head and body are four nodes.
  EXPECT_TRUE(HtmlEditTree::parse(QByteArray("<i></i>").repeated(HtmlEditTree::kNodeLimit - 4)));
  // Four nodes plus the limit less four gives exactly the limit, which is accepted above; this
  // page has one node more.
  EXPECT_FALSE(HtmlEditTree::parse(QByteArray("<i></i>").repeated(HtmlEditTree::kNodeLimit - 3)));
  EXPECT_FALSE(HtmlEditTree::parse(QByteArray("<b>x</b>").repeated(HtmlEditTree::kNodeLimit)))
      << "more start tags than nodes allowed: refused before parsing";
  // Tags in comments and raw text are not counted by the scan.
  EXPECT_TRUE(HtmlEditTree::parse("<script>" + QByteArray("<i>").repeated(HtmlEditTree::kNodeLimit) + "</script>"));
}

TEST(HtmlEditTree, SerialisesAsHtml5) {
  HtmlEditTree tree = parsed(R"(<p title='a "q" &amp; b'>x &lt; y &gt; z &amp; w&nbsp;v</p><br><img src="a.png">)"
                             R"(<script>if (a < b && c) {}</script><!-- note --><pre>

line</pre><svg><circle/></svg>)");
  // Attributes come back in double quotes with inner quotes escaped, script text stays unescaped,
  // and svg is renamed to x-svg. HTML parsing drops one newline right after a pre start tag, so
  // both newlines must be written for the text to survive another parse.
  EXPECT_EQ(HtmlEditTree::innerHTML(tree.body()),
            QByteArray(R"(<p title="a &quot;q&quot; &amp; b">x &lt; y &gt; z &amp; w&nbsp;v</p><br><img src="a.png">)"
                       "<script>if (a < b && c) {}</script><!-- note --><pre>\n\nline</pre>"
                       "<x-svg><circle></circle></x-svg>"));
}

TEST(HtmlEditTree, EditsKeepTheTreeConsistent) {
  HtmlEditTree tree = parsed(R"(<div id="a"><span id="b">one</span><span id="c">two</span></div>)");
  // These pointers are used throughout the edits below, even after a node is taken out: removal
  // detaches a node but does not destroy it.
  const auto spans = tree.select(HtmlSelector::of("span"));
  ASSERT_EQ(spans.size(), 2u);
  // A created node belongs to no place in the page until it is inserted, so its text can be added
  // first.
  HtmlEditNode* p = tree.createElement("p", {{"class", "new"}});
  HtmlEditTree::append(p, tree.createText("<new> & text"));
  HtmlEditTree::insertBefore(spans[1], p);
  HtmlEditTree::remove(spans[0]);
  EXPECT_FALSE(tree.isAttached(spans[0]));
  EXPECT_TRUE(tree.isAttached(p));
  HtmlEditTree::remove(spans[0]); // a second removal does nothing
  EXPECT_EQ(HtmlEditTree::innerHTML(tree.body()),
            QByteArray(R"(<div id="a"><p class="new">&lt;new&gt; &amp; text</p><span id="c">two</span></div>)"));
  EXPECT_EQ(HtmlEditTree::text(p), QStringLiteral("<new> & text"));
  // Only the contents go; the div itself stays with its attributes.
  HtmlEditTree::removeChildren(tree.select(HtmlSelector::of("div"))[0]);
  EXPECT_EQ(HtmlEditTree::innerHTML(tree.body()), QByteArray(R"(<div id="a"></div>)"));
}

// Line breaks and tabs count as white space, and the ends are trimmed. The edge of an element adds
// no space, hence "andmore".
TEST(HtmlEditTree, TextCollapsesWhiteSpace) {
  const HtmlEditTree tree = parsed("<h1 class=t>  Two\n\t words <b>and</b>more </h1>");
  EXPECT_EQ(HtmlEditTree::text(tree.select(HtmlSelector::of(".t"))[0]), QStringLiteral("Two words andmore"));
}

} // namespace

#include "core/import/HtmlHeadStyles.h"

namespace {

TEST(HtmlHeadStyles, BlanksOnlyTheStylesOfTheHead) {
  struct Case {
    const char* html;
    // The whole expected output: a blanked style keeps its tags as written and has its contents
    // replaced by one space.
    const char* blanked;
  };
  // Style tags inside a title, comment or script are mere text, and a ">" within a quoted
  // attribute does not end the tag. Text or a paragraph starts the body, so styles after it stay.
  // Some head styles are left alone too: one never closed, one already empty, and one after a
  // script that opens a comment and a nested script.
  for (const Case& c : {
           Case{"<!DOCTYPE html><html><head><meta charset=\"utf-8\"/><title>A <style>x</style></title>"
                "<style>p { color: red }</style></head><body><style>kept</style></body></html>",
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"/><title>A <style>x</style></title>"
                "<style> </style></head><body><style>kept</style></body></html>"},
           Case{"<head><!-- <style>not a tag</style> --><style media=\"a>b\">css</STYLE ></head>",
                "<head><!-- <style>not a tag</style> --><style media=\"a>b\"> </STYLE ></head>"},
           Case{"<head><!-- ends early --!><style>css</style>", "<head><!-- ends early --!><style> </style>"},
           Case{"<head><script>a()</script><style>css</style>", "<head><script>a()</script><style> </style>"},
           Case{"<head><script><!--<script>x</script>--></script><style>css</style>",
                "<head><script><!--<script>x</script>--></script><style>css</style>"},
           Case{"text first<style>css</style>", "text first<style>css</style>"},
           Case{"<p>body</p><style>css</style>", "<p>body</p><style>css</style>"},
           Case{"<style>never closed", "<style>never closed"},
           Case{"<style></style><style>b</style>", "<style></style><style> </style>"},
       })
    EXPECT_EQ(withBlankHeadStyles(c.html), QByteArray(c.blanked)) << c.html;
}

} // namespace
