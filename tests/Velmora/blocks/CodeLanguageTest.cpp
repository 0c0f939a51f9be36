/*
 * Pins the table of code languages and the three ways of reading it. A search with matching gives
 * a ranked list and forgives capitals and surrounding blanks. A lookup with resolve gives one row
 * or none and forgives capitals alone, and title turns that outcome into a display name. Lists are
 * compared by name through namesOf, single rows by id.
 */
#include "Velmora/blocks/CodeLanguage.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

QStringList namesOf(const std::vector<CodeLanguage>& languages) {
  QStringList names;
  for (const CodeLanguage& language : languages) names << language.name;
  return names;
}

TEST(CodeLanguage, TableHasThirtyThreeLowerCaseRowsStartingWithPlainText) {
  const std::vector<CodeLanguage>& all = CodeLanguage::all();
  // ASSERT rather than EXPECT, because front and back of an empty vector are undefined.
  ASSERT_EQ(all.size(), 33u);
  EXPECT_EQ(all.front().id, u"plaintext");
  EXPECT_EQ(all.back().id, u"yaml");
  for (const CodeLanguage& language : all) {
    EXPECT_EQ(language.id, language.id.toLower());
    for (const QString& alias : language.aliases) EXPECT_EQ(alias, alias.toLower());
  }
}

TEST(CodeLanguage, MatchingRanksExactIdsAndAliasesFirstThenTableOrder) {
  struct Case {
    QString query;
    QStringList names;
  };
  // A query also matches inside a name or an id: "sh" finds C# through csharp, and "java" finds
  // JavaScript after the exact Java.
  const std::vector<Case> cases = {
      {u"c"_qs,
       {u"C"_qs, u"C++"_qs, u"C#"_qs, u"CSS"_qs, u"Diff"_qs, u"JavaScript"_qs, u"Objective-C"_qs, u"SCSS"_qs,
        u"TypeScript"_qs, u"Visual Basic"_qs}},
      {u"sh"_qs, {u"Bash / Shell"_qs, u"C#"_qs}},
      {u"x"_qs, {u"Plain text"_qs, u"HTML / XML"_qs, u"JavaScript"_qs, u"TypeScript"_qs}},
      {u"java"_qs, {u"Java"_qs, u"JavaScript"_qs}},
      // Capitals and blanks around an alias.
      {u"  PY \n"_qs, {u"Python"_qs}},
      {u"cobol"_qs, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(namesOf(CodeLanguage::matching(c.query)), c.names) << c.query.toStdString();
}

TEST(CodeLanguage, EmptyOrBlankQueryKeepsEveryLanguageInOrder) {
  for (const QString& query : {QString(), u"   \t\n"_qs})
    EXPECT_EQ(namesOf(CodeLanguage::matching(query)), namesOf(CodeLanguage::all()));
}

TEST(CodeLanguage, ResolveFollowsIdNameAndAliasIgnoringCaseButNotBlanks) {
  struct Case {
    std::optional<QString> stored;
    std::optional<QString> id;
  };
  // No stored language means plain text, but an empty string is stored text that names nothing, so
  // it resolves to none.
  const std::vector<Case> cases = {
      {std::nullopt, u"plaintext"_qs},
      {u"pLaIn TeXt"_qs, u"plaintext"_qs},
      {u"HTML"_qs, u"xml"_qs},
      {u"objective-c"_qs, u"objectivec"_qs},
      {u"Objective-C"_qs, u"objectivec"_qs},
      {u"py"_qs, u"python"_qs},
      {u"JS"_qs, u"javascript"_qs},
      {u""_qs, std::nullopt},
      {u" python"_qs, std::nullopt},
      {u"cobol"_qs, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CodeLanguage> resolved = CodeLanguage::resolve(c.stored);
    EXPECT_EQ(resolved ? std::optional(resolved->id) : std::nullopt, c.id)
        << (c.stored ? c.stored->toStdString() : "none");
  }
}

TEST(CodeLanguage, TitleIsTheResolvedNameElseTheStoredText) {
  EXPECT_EQ(CodeLanguage::title(std::nullopt), u"Plain text");
  EXPECT_EQ(CodeLanguage::title(u"JS"_qs), u"JavaScript");
  // Text that resolves to no row comes back unchanged, so an unknown language keeps its label.
  EXPECT_EQ(CodeLanguage::title(u"fortran77"_qs), u"fortran77");
}

} // namespace
} // namespace velmora
