/*
 * Checks the rules for empty page descriptions on small pieces of HTML. One test asks whether a
 * single description element counts as empty, one removes such elements from a parsed tree, and
 * one asks whether a whole page has an empty description with nothing but the usual header parts
 * before it. The removal and the page test both depend on what the first one defines as empty.
 */
#include "core/import/NotionDescriptions.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The attributes follow an unquoted class value directly, so they must begin with a space or they
// would become part of the class name.
bool descriptionIsEmpty(const QByteArray& inside, const QByteArray& attributes = {}) {
  auto tree = HtmlEditTree::parse("<p id=d class=page-description" + attributes + ">" + inside + "</p>");
  const auto found = tree->select(HtmlSelector::of("p"));
  return NotionImportRepair::emptyDescription(*found.front());
}

TEST(NotionDescriptions, WhatCountsAsEmpty) {
  struct Case {
    const char* inside;
    bool empty;
  };
  // Whitespace, comments, line breaks and plain spans, nested or styled, count as empty. Other
  // elements do not, even without content, nor does a span with a src. No-break and em spaces are
  // blank, but U+200B and U+FEFF count as content.
  for (const Case& c : {
           Case{"", true},
           Case{"  \n\t ", true},
           Case{"&nbsp;&#x2003;", true},
           Case{"<!-- a comment -->", true},
           Case{"<span style=\"color:red\"> </span><br>", true},
           Case{"<span><span></span></span>", true},
           Case{"<strong></strong>", false},
           Case{"<em></em>", false},
           Case{"<a></a>", false},
           Case{"<img>", false},
           Case{"<span src=\"x\"></span>", false},
           Case{"&#x200B;", false},
           Case{"&#xFEFF;", false},
           Case{"x", false},
       })
    EXPECT_EQ(descriptionIsEmpty(c.inside), c.empty) << c.inside;
  // The element's own attributes matter too: href keeps it, while data-x and style do not.
  EXPECT_FALSE(descriptionIsEmpty("", " href=\"x\""));
  EXPECT_TRUE(descriptionIsEmpty("", " data-x=\"1\" style=\"a\""));
}

TEST(NotionDescriptions, RemovesOnlyEmptyDescriptionsInArticleHeaders) {
  auto tree = HtmlEditTree::parse(
      "<article><header><p class=page-description id=a> </p></header></article>"
      "<article><header><p class=page-description id=b><br></p><p class=page-description id=c>Text</p></header>"
      "<p class=page-description id=d></p></article><header><p class=page-description id=e></p></header>");
  ASSERT_TRUE(tree);
  NotionImportRepair::removeEmptyDescriptions(*tree);
  std::string left;
  // The ids are joined in document order. Paragraph c has text, d lies outside the header and e
  // has no article around it, so those three stay.
  for (const HtmlEditNode* p : tree->select(HtmlSelector::of("p"))) left += p->attribute("id");
  EXPECT_EQ(left, "cde");
}

TEST(NotionDescriptions, LeadingEmptyDescription) {
  struct Case {
    const char* page;
    bool leading;
  };
  // A cover, an icon, the title, comments and whitespace may come before the description. Any
  // other element or text shown here makes the answer false.
  for (const Case& c : {
           Case{"<article><header><img class=page-cover-image src=c.png><div class=page-header-icon><span "
                "class=icon>x</span></div><h1 class=page-title>T</h1><p class=page-description></p></header></article>",
                true},
           Case{"<!-- c --> <article> <header> <p class=page-description> </p></header></article>", true},
           Case{"<article><header><div></div><p class=page-description></p></header></article>", false},
           Case{"<article><header>words<p class=page-description></p></header></article>", false},
           Case{"before<article><header><p class=page-description></p></header></article>", false},
           Case{"<article><div></div><header><p class=page-description></p></header></article>", false},
           Case{"<article><header><p class=page-description>Text</p></header></article>", false},
           Case{"<article><header><p class=other></p></header></article>", false},
       })
    EXPECT_EQ(NotionImportRepair::hasLeadingEmptyDescription(c.page), c.leading) << c.page;
  // The parser refuses 300 nested elements. ASSERT_FALSE tests whether a result exists, not the
  // answer inside it.
  const auto refused = NotionImportRepair::hasLeadingEmptyDescription(QByteArray("<div>").repeated(300));
  ASSERT_FALSE(refused) << "a parser error is passed on, never turned into false";
}

} // namespace
