/*
 * Checks the records that surround an import: what a plan counts and gathers, how issues are
 * identified, the sentences for errors, and the report. A plan is condensed into a manifest, which
 * is encoded as JSON and decoded again, and equality of the manifests shows that nothing was lost.
 * The report tests share one sample manifest and alter copies of it or of the JSON text.
 */
#include "core/import/NotionImportRecords.h"
#include "core/import/NotionImportError.h"
#include "core/import/NotionImportReport.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Only the notes matter to these tests; the page's other fields keep their defaults.
NotionImportPage pageWithNotes(std::set<QString> notes) {
  NotionImportPage page;
  page.adaptations = std::move(notes);
  return page;
}

TEST(NotionImportPlan, CountsAttachmentsAndGathersNotes) {
  NotionImportPlan plan;
  EXPECT_EQ(plan.assetCount(), 0);
  EXPECT_TRUE(plan.adaptations().empty());
  // Page, table and style files do not count, whatever the case of the extension: Table.CSV is
  // left out just as Page.md is. The extension is taken from the last path component, so the dot
  // in "dir.v2" does not give "notes" one.
  for (const char* path : {"Page.md", "Photo.PNG", "style.css", "Table.CSV", "README", "dir.v2/notes", "x.htm"})
    plan.files.push_back({QString::fromLatin1(path), QStringLiteral("s"), 1});
  EXPECT_EQ(plan.assetCount(), 3) << "the picture and the two files without an extension";

  plan.pages = {pageWithNotes({QStringLiteral("beta"), QStringLiteral("Zeta")}),
                pageWithNotes({QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("\u00C9clair")})};
  EXPECT_EQ(plan.adaptations(), (std::vector<QString>{QStringLiteral("Zeta"), QStringLiteral("alpha"),
                                                      QStringLiteral("beta"), QStringLiteral("\u00C9clair")}));
}

TEST(NotionImportIssue, IdentityIsPathColonMessage) {
  const NotionImportIssue issue{QStringLiteral("A/B.md"), QStringLiteral("Broken.")};
  EXPECT_EQ(issue.id(), QStringLiteral("A/B.md:Broken."));
  // A separately built issue with the same path and message has the same id, so the id depends on
  // the contents alone.
  EXPECT_EQ(issue.id(), (NotionImportIssue{QStringLiteral("A/B.md"), QStringLiteral("Broken.")}).id());
}

// Each sentence is checked twice, on the error itself and on the failure that wraps it, because
// wrapping must not alter the text.
TEST(NotionImportError, DescriptionsAreTheFixedSentences) {
  struct Case {
    NotionImportError error;
    QString description;
  };
  for (const Case& c : {
           Case{NotionImportError::invalidText(QStringLiteral("A/B.md")),
                QStringLiteral("\u201CA/B.md\u201D isn\u2019t readable as UTF-8 or UTF-16 text.")},
           Case{NotionImportError::message(QStringLiteral("Exactly this.")), QStringLiteral("Exactly this.")},
           Case{NotionImportError::invalidArchive(),
                QStringLiteral("This ZIP is incomplete, damaged, encrypted, or uses an unsupported format. Download a "
                               "fresh Notion export and try again.")},
           Case{NotionImportError::unsafePath(),
                QStringLiteral("This export contains unsafe or conflicting file paths. Nothing was imported.")},
           Case{NotionImportError::tooLarge(),
                QStringLiteral("This export exceeds the import limits. Export smaller groups of pages from Notion and "
                               "import them separately.")},
           Case{NotionImportError::noPages(),
                QStringLiteral("No Notion pages were found. Choose an HTML or Markdown & CSV export with subpages "
                               "included.")},
       }) {
    EXPECT_EQ(c.error.description(), c.description);
    EXPECT_EQ(NotionImportFailure(c.error).description(), c.description);
  }
  // Cancelling travels as a failure too, but has no sentence to show. Code that displays failures
  // has to ask isCancellation() instead of relying on the description.
  EXPECT_TRUE(NotionImportFailure(NotionImportCancelled{}).isCancellation());
  EXPECT_TRUE(NotionImportFailure(NotionImportCancelled{}).description().isEmpty());
}

// The values probe the encoding: a size beyond 32 bits, a size of 0, and a name whose quotes must
// be escaped in JSON.
NotionImportManifest sampleManifest() {
  return {QStringLiteral("9E1E7F4C-0000-4000-8000-000000000001"),
          QStringLiteral("Export \"quoted\""),
          {{QStringLiteral("A/B.md"), QString(64, QLatin1Char('a')), 5'000'000'000},
           {QStringLiteral("C.png"), QString(64, QLatin1Char('b')), 0}},
          {{QStringLiteral("A/C.md"), QStringLiteral("This page is too large to convert.")}},
          {QStringLiteral("Dates are preserved.")},
          2};
}

TEST(NotionImportReport, RoundTripsPrettyPrintedWithSortedKeys) {
  const auto json = encodeImportReport(sampleManifest());
  ASSERT_TRUE(json);
  // Pins the two-space indent, the sorted keys inside a file entry, and the large size written as
  // plain digits rather than with an exponent.
  EXPECT_TRUE(json->startsWith("{\n  \"adaptations\": [\n    \"Dates are preserved.\"\n  ],\n  \"files\": [\n    {\n"
                               "      \"bytes\": 5000000000,\n      \"path\": \"A/B.md\",\n"))
      << json->toStdString();
  // Searching with both quotes keeps "name" from matching inside "storedName", so each position is
  // that of the top-level key.
  const qsizetype files = json->indexOf("\"files\""), id = json->indexOf("\"id\""),
                  issues = json->indexOf("\"issues\""), name = json->indexOf("\"name\""),
                  count = json->indexOf("\"pageCount\"");
  EXPECT_TRUE(files < id && id < issues && issues < name && name < count);
  EXPECT_EQ(decodeImportReport(*json), sampleManifest());

  NotionImportManifest empty = sampleManifest();
  empty.issues.clear();
  const auto noIssues = encodeImportReport(empty);
  ASSERT_TRUE(noIssues);
  EXPECT_TRUE(noIssues->contains("\"issues\": []")) << "no issues is an empty array, not a missing key";
}

TEST(NotionImportReport, ReadsExtraKeysButNeedsEveryKnownOne) {
  // Carries one unknown key at the top level and one inside a file entry; both must be tolerated.
  const QByteArray complete = R"({"adaptations":[],"files":[{"bytes":1,"path":"p","storedName":"s","x":0}],"id":"i",)"
                              R"("issues":[{"message":"m","path":"p"}],"name":"n","pageCount":1,"extra":true})";
  ASSERT_TRUE(decodeImportReport(complete));
  for (const char* key : {"\"adaptations\"", "\"files\"", "\"id\"", "\"issues\"", "\"name\"", "\"pageCount\"",
                          "\"bytes\"", "\"storedName\"", "\"message\""}) {
    QByteArray broken = complete;
    // Renaming a key removes it while the JSON stays well formed, so a refusal is due to the
    // missing key and not to a syntax error. The last three keys listed show that the entries of
    // the arrays are checked too.
    broken.replace(key, "\"renamed\"");
    EXPECT_FALSE(decodeImportReport(broken)) << key;
  }
  QByteArray wrongType = complete;
  // A number given as a string is refused, not converted.
  wrongType.replace("\"pageCount\":1", "\"pageCount\":\"1\"");
  EXPECT_FALSE(decodeImportReport(wrongType));
}

// The id, name, files and issues are carried over as they are. The pages are reduced to their
// count, 2, and to the notes gathered from them, so the page without notes still counts.
TEST(NotionImportManifest, IsFilledFromThePlan) {
  NotionImportPlan plan;
  plan.id = QStringLiteral("B");
  plan.name = QStringLiteral("Export");
  plan.pages = {pageWithNotes({QStringLiteral("n")}), pageWithNotes({})};
  plan.issues = {{QStringLiteral("x"), QStringLiteral("y")}};
  plan.files = {{QStringLiteral("f"), QStringLiteral("s"), 3}};
  const NotionImportManifest manifest = NotionImportManifest::of(plan);
  EXPECT_EQ(manifest,
            (NotionImportManifest{
                QStringLiteral("B"), QStringLiteral("Export"), plan.files, plan.issues, {QStringLiteral("n")}, 2}));
}

} // namespace
