/*
 * Holds the language table and answers lookups over it. The lookups walk the same static rows from
 * the top, so the order of the rows decides which one resolve() returns and how equal matches are
 * listed. title() builds on resolve() and adds the fallback text.
 */
#include "Velmora/blocks/CodeLanguage.h"

#include <algorithm>

namespace velmora {

// Ids and aliases are compared as they stand with a lower-cased key, so a new row must spell both
// in lower case or it cannot be found by them. Names may have capitals, since they are lowered at
// each comparison.
const std::vector<CodeLanguage>& CodeLanguage::all() {
  static const std::vector<CodeLanguage> languages = {
      {u"plaintext"_qs, u"Plain text"_qs, {u"text"_qs, u"txt"_qs, u"none"_qs}},
      {u"bash"_qs, u"Bash / Shell"_qs, {u"sh"_qs, u"shell"_qs, u"zsh"_qs}},
      {u"c"_qs, u"C"_qs, {}},
      {u"cpp"_qs, u"C++"_qs, {u"c++"_qs}},
      {u"csharp"_qs, u"C#"_qs, {u"cs"_qs, u"c#"_qs}},
      {u"css"_qs, u"CSS"_qs, {}},
      {u"diff"_qs, u"Diff"_qs, {u"patch"_qs}},
      {u"go"_qs, u"Go"_qs, {u"golang"_qs}},
      {u"graphql"_qs, u"GraphQL"_qs, {}},
      {u"xml"_qs, u"HTML / XML"_qs, {u"html"_qs, u"svg"_qs}},
      {u"ini"_qs, u"INI / TOML"_qs, {u"toml"_qs}},
      {u"java"_qs, u"Java"_qs, {}},
      {u"javascript"_qs, u"JavaScript"_qs, {u"js"_qs, u"jsx"_qs}},
      {u"json"_qs, u"JSON"_qs, {}},
      {u"kotlin"_qs, u"Kotlin"_qs, {u"kt"_qs}},
      {u"less"_qs, u"Less"_qs, {}},
      {u"lua"_qs, u"Lua"_qs, {}},
      {u"makefile"_qs, u"Makefile"_qs, {u"make"_qs}},
      {u"markdown"_qs, u"Markdown"_qs, {u"md"_qs}},
      {u"objectivec"_qs, u"Objective-C"_qs, {u"objc"_qs, u"objective-c"_qs}},
      {u"perl"_qs, u"Perl"_qs, {}},
      {u"php"_qs, u"PHP"_qs, {}},
      {u"python"_qs, u"Python"_qs, {u"py"_qs}},
      {u"r"_qs, u"R"_qs, {}},
      {u"ruby"_qs, u"Ruby"_qs, {u"rb"_qs}},
      {u"rust"_qs, u"Rust"_qs, {u"rs"_qs}},
      {u"scss"_qs, u"SCSS"_qs, {}},
      {u"sql"_qs, u"SQL"_qs, {}},
      {u"swift"_qs, u"Swift"_qs, {}},
      {u"typescript"_qs, u"TypeScript"_qs, {u"ts"_qs, u"tsx"_qs}},
      {u"vbnet"_qs, u"Visual Basic"_qs, {u"vb"_qs}},
      {u"wasm"_qs, u"WebAssembly"_qs, {}},
      {u"yaml"_qs, u"YAML"_qs, {u"yml"_qs}},
  };
  return languages;
}

// For "r" the language R comes first because its id is the whole key, although C#, kept for the
// "r" in "csharp", stands earlier in the table. A display name typed in full does not count as
// exact: "plain text" finds its row through the name and leaves it among the partial matches.
std::vector<CodeLanguage> CodeLanguage::matching(const QString& query) {
  const QString key = query.trimmed().toLower();
  if (key.isEmpty()) return all();
  std::vector<CodeLanguage> exact;
  std::vector<CodeLanguage> partial;
  for (const CodeLanguage& language : all()) {
    const bool kept = language.name.toLower().contains(key) || language.id.contains(key) ||
                      std::ranges::any_of(language.aliases, [&](const QString& alias) { return alias.contains(key); });
    if (!kept) continue;
    const bool named = language.id == key || language.aliases.contains(key);
    (named ? exact : partial).push_back(language);
  }
  exact.insert(exact.end(), partial.begin(), partial.end());
  return exact;
}

// No stored value and an empty one differ: the first looks up "plaintext", the second gives
// nothing. "HTML" becomes "html", an alias in the xml row, so that row is returned.
std::optional<CodeLanguage> CodeLanguage::resolve(const std::optional<QString>& stored) {
  const QString key = stored ? stored->toLower() : kPlainTextLanguage;
  if (key.isEmpty()) return std::nullopt;
  for (const CodeLanguage& language : all()) {
    if (language.id == key || language.name.toLower() == key || language.aliases.contains(key)) return language;
  }
  return std::nullopt;
}

// An unknown "COBOL" is shown just as stored, and an empty string stays empty.
QString CodeLanguage::title(const std::optional<QString>& stored) {
  if (const std::optional<CodeLanguage> language = resolve(stored)) return language->name;
  return stored.value_or(u"Plain text"_qs);
}

} // namespace velmora
