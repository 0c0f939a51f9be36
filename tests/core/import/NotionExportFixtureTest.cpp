// The hand-written export beside this file ("fixtures/Notion constructs"),
// in the shapes Notion writes its own constructs, prepared as an import
// prepares a folder: extracted, then converted page by page.
#include "core/import/NotionArchive.h"
#include "core/import/NotionPageConversion.h"
#include "tests/core/import/NotionTestIDs.h"
#include "tests/core/interchange/ReaderTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::marksOf;
using velmora::testing::outline;

namespace {

// The path comes from __FILE__, so the source tree must still be where it was when the test was
// compiled.
QString fixtureFolder() {
  return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/fixtures/Notion constructs");
}

// Runs the whole import preparation again for each test, so every test has its own plan and batch
// folder. A fatal failure in SetUp keeps the test body from running on an incomplete plan.
class NotionExportFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(fixtureFolder()).isDir()) << fixtureFolder().toStdString();
    const QString batch = temp.path() + QStringLiteral("/batch");
    auto files = NotionArchive::extract(fixtureFolder(), batch, {}, {}, {});
    ASSERT_TRUE(files) << files.error().description().toStdString();
    // The conversion reads the extracted files from the same batch folder, so extraction has to
    // come first. The fixed zone and locale keep the result independent of the machine.
    auto prepared = NotionImporter::parse(*files, batch, test_support::kBatch, QStringLiteral("Notion constructs"), {},
                                          [] { return false; }, {QTimeZone("UTC"), QLocale(QLocale::English)});
    ASSERT_TRUE(prepared) << prepared.error().description().toStdString();
    plan = std::move(*prepared);
    ASSERT_TRUE(plan.issues.empty());
  }

  // The reference points into the plan and is valid as long as the fixture. A missing title
  // throws, which GoogleTest reports as a failure of the test, so there is no empty page to check
  // by mistake.
  const NotionImportPage& page(const QString& title) const {
    for (const NotionImportPage& candidate : plan.pages)
      if (candidate.title == title) return candidate;
    throw std::runtime_error("no page " + title.toStdString());
  }

  QTemporaryDir temp;
  NotionImportPlan plan;
};

// Looks for fragments that should not survive in block text, such as the end of an aside tag. The
// strings are read as UTF-8 because U+2028 takes several bytes in a plain literal.
void expectNoLeftovers(const NotionImportPage& page) {
  for (const Block& block : page.blocks) {
    for (const char* leftover : {"VELMORA", "aside>", "(#", "katex", "\u2028"})
      EXPECT_FALSE(block.text.contains(QString::fromUtf8(leftover))) << leftover << " in " << block.text.toStdString();
  }
}

TEST_F(NotionExportFixture, TheHtmlPageKeepsItsConstructs) {
  const NotionImportPage& html = page(QStringLiteral("Constructs"));
  EXPECT_EQ(outline(html.blocks), "contents 0 ''\n"
                                  "heading1 0 'Basic blocks'\n"
                                  "callout 0 'Notion Tip: Callouts keep their marks.'\n"
                                  "bookmark 0 'An example article'\n"
                                  "heading2 0 'Math'\n"
                                  "equation 0 'E = mc^2'\n"
                                  "paragraph 0 'Pythagoras: a^2 + b^2 = c^2 holds for right triangles.'\n"
                                  "code 0 'def area(a, b):\n    return a * b / 2'");
  // Guards the fixed indexes below, the highest of which is 7.
  ASSERT_EQ(html.blocks.size(), 8u);
  const Block& callout = html.blocks[2];
  EXPECT_EQ(callout.calloutIcon(), QStringLiteral("\U0001F4A1"));
  // The offsets count from the text without its icon: "Notion Tip:" fills 0 to 11, and "marks"
  // starts at 12 + 9 + 5 + 6 = 32.
  EXPECT_EQ(callout.marks,
            marksOf({{.start = 0, .length = 11, .bold = true}, {.start = 32, .length = 5, .italic = true}}));
  const Block& bookmark = html.blocks[3];
  ASSERT_TRUE(bookmark.media);
  EXPECT_EQ(bookmark.media->remoteURL, QStringLiteral("https://example.com/articles/one"));
  // An equation within a line stays in the paragraph as a code mark: "Pythagoras: " is 12
  // characters long and the formula 15. The equation on its own line became a block instead.
  EXPECT_EQ(html.blocks[6].marks, marksOf({{.start = 12, .length = 15, .code = true}}));
  EXPECT_EQ(html.blocks[7].codeLanguage(), QStringLiteral("Python"));
  expectNoLeftovers(html);
}

TEST_F(NotionExportFixture, TheMarkdownPageKeepsItsAsideAndPicture) {
  const NotionImportPage& markdown = page(QStringLiteral("Aside page"));
  EXPECT_EQ(outline(markdown.blocks), "callout 0 'Notion Tip: Asides read their inline Markdown.'\n"
                                      "image 0 ''\n"
                                      "paragraph 0 'After the picture.'");
  ASSERT_EQ(markdown.blocks.size(), 3u);
  EXPECT_EQ(markdown.blocks[0].calloutIcon(), QStringLiteral("\U0001F4A1"));
  // The bold and italic marks come from Markdown inside the aside: "inline" starts at 12 + 7 + 5 +
  // 6 = 30 and is six characters long.
  EXPECT_EQ(markdown.blocks[0].marks,
            marksOf({{.start = 0, .length = 11, .bold = true}, {.start = 30, .length = 6, .italic = true}}));
  ASSERT_TRUE(markdown.blocks[1].media) << "the picture is attached";
  EXPECT_EQ(markdown.blocks[1].media->name, QStringLiteral("Untitled.png"));
  expectNoLeftovers(markdown);
}

} // namespace
