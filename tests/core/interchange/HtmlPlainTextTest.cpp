// The words of HTML too deep to read as a tree: lines of text, the tags and
// hidden content gone, character references decoded.
#include "core/interchange/HtmlPlainText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each entry in the expected list is one line, so a case checks where lines break as well as which
// words survive. Blocks and br start a new line, while the cells of one table row join with a
// single space.
TEST(HtmlPlainText, KeepsTheWordsAndLinesWithoutTheTags) {
  struct Case {
    const char* name;
    QString html;
    // Stays empty when the input holds no words: markup alone yields no line at all, not one empty
    // line.
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"blocks make lines, inline tags vanish",
       "<h1>Tide</h1><p>check <b>the</b>\n  tide</p>",
       {"Tide", "check the tide"}},
      {"line breaks and cells", "one<br>two<table><tr><td>a</td><td>b</td></tr></table>", {"one", "two", "a b"}},
      {"references decoded",
       "fish &amp; chips &lt;3 &#x263A; &copy &nbsp;x",
       {"fish & chips <3 \u263A \u00A9 \u00A0x"}},
      {"a lone < is a letter", "1 < 2 <= 3 <3", {"1 < 2 <= 3 <3"}},
      {"quoted > inside attributes", "<a title=\"a>b\" href='c>d'>link</a>", {"link"}},
      {"hidden content and comments",
       "<style>p{}</style><script>if (a<b) x()</script><!-- note -->seen<title>t</title>",
       {"seen"}},
      {"an unclosed comment ends the text", "before<!-- never closed <p>after", {"before"}},
      {"upper-case tags", "<DIV>A</DIV><SCRIPT>x</SCRIPT>B", {"A", "B"}},
      {"nothing but tags", QStringLiteral("<table>").repeated(50'000), {}},
      {"100,000 levels deep",
       QStringLiteral("<div><ul><li>").repeated(100'000) + "deep words" +
           QStringLiteral("</li></ul></div>").repeated(100'000),
       {"deep words"}},
  };
  for (const Case& c : cases) {
    // The comparison shows only the two lists, so the trace adds the name of the failing row to
    // the message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plainTextLinesOfHTML(c.html.toUtf8()), c.lines);
  }
}

} // namespace
} // namespace velmora
