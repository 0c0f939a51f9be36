// The highlighting engine against the real highlight.js script.
#include "BlocksTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include "Velmora/blocks/CodeLanguage.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace velmora {
namespace {

using testing::HighlightingEngine;

// Waits for the completion (it runs on the engine's thread).
CodeTokens tokensOf(CodeSyntaxEngine& engine, CodeSyntaxRequest request) {
  // Shared because a promise cannot be copied, while a completion can be. This function keeps its
  // own reference through get(), so a completion that is never called leaves the test waiting
  // rather than throwing a broken promise.
  auto answer = std::make_shared<std::promise<CodeTokens>>();
  std::future<CodeTokens> tokens = answer->get_future();
  engine.highlight(std::move(request), [answer](CodeTokens result) { answer->set_value(std::move(result)); });
  return tokens.get();
}

// Fills in the key alone. Client, paragraph and revision keep their defaults, so these requests
// take no part in the replacing of older ones by newer ones.
CodeTokens tokensOf(CodeSyntaxEngine& engine, const QString& source, std::optional<QString> language) {
  return tokensOf(engine, CodeSyntaxRequest{{source, std::move(language)}});
}

// The file is closed, and its bytes flushed, when this returns, so the path can be loaded at once.
// The folder must outlive every load, since QTemporaryDir deletes its contents.
QString writeScript(const QTemporaryDir& folder, const QString& name, const QByteArray& text) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return path;
}

TEST(CodeSyntaxEngine, EveryLanguageButPlainTextYieldsTokens) {
  HighlightingEngine highlighting;
  // Keyed by table id, not by name or alias: HTML is under "xml" and C++ under "cpp".
  const QHash<QString, QString> samples = {
      {u"bash"_qs, u"if [ -f x ]; then echo \"hi\"; fi"_qs},
      {u"c"_qs, u"int main(void) { return 0; }"_qs},
      {u"cpp"_qs, u"template <class T> struct A { int x = 1; };"_qs},
      {u"csharp"_qs, u"public class A { private int x = 1; }"_qs},
      {u"css"_qs, u".a { color: red; }"_qs},
      {u"diff"_qs, u"--- a\n+++ b\n-old\n+new"_qs},
      {u"go"_qs, u"func main() { fmt.Println(\"x\") }"_qs},
      {u"graphql"_qs, u"query { user(id: 1) { name } }"_qs},
      {u"xml"_qs, u"<a href=\"x\">y</a>"_qs},
      {u"ini"_qs, u"[section]\nkey = 1"_qs},
      {u"java"_qs, u"public static void main(String[] a) { return; }"_qs},
      {u"javascript"_qs, u"const a = () => 1; // done"_qs},
      {u"json"_qs, u"{\"a\": [1, true, null]}"_qs},
      {u"kotlin"_qs, u"fun main() { val x = 1 }"_qs},
      {u"less"_qs, u"@c: red; .a { color: @c; }"_qs},
      {u"lua"_qs, u"local x = 1 -- comment"_qs},
      {u"makefile"_qs, u"all: main.o\n\t$(CC) -o app main.o"_qs},
      {u"markdown"_qs, u"# Title\n\n*emphasis* and `code`"_qs},
      {u"objectivec"_qs, u"@interface A : NSObject\n@end"_qs},
      {u"perl"_qs, u"my $x = 1; print \"$x\";"_qs},
      {u"php"_qs, u"<?php echo $x; ?>"_qs},
      {u"python"_qs, u"def f(x):\n    return x  # done"_qs},
      {u"r"_qs, u"x <- c(1, 2); print(x)"_qs},
      {u"ruby"_qs, u"def f; puts 'x'; end"_qs},
      {u"rust"_qs, u"fn main() { let x: i32 = 1; }"_qs},
      {u"scss"_qs, u"$c: red; .a { color: $c; }"_qs},
      {u"sql"_qs, u"SELECT a FROM t WHERE b = 1;"_qs},
      {u"swift"_qs, u"let x: Int = 1\nfunc f() {}"_qs},
      {u"typescript"_qs, u"let x: number = 1;"_qs},
      {u"vbnet"_qs, u"Dim x As Integer = 1"_qs},
      {u"wasm"_qs, u"(module (func $f (result i32) i32.const 1))"_qs},
      {u"yaml"_qs, u"key: value\nlist:\n  - 1"_qs},
  };
  int languages = 0;
  for (const CodeLanguage& language : CodeLanguage::all()) {
    if (language.id == kPlainTextLanguage) continue;
    ++languages;
    // Without this check a new table row lacking a sample would read as an empty source, and the
    // failure below would seem to be the engine's.
    ASSERT_TRUE(samples.contains(language.id)) << language.id.toStdString();
    EXPECT_FALSE(tokensOf(*highlighting.engine, samples[language.id], language.id).empty())
        << language.id.toStdString();
  }
  // The 33 rows of the table less plain text; one load of the script serves them all.
  EXPECT_EQ(languages, 32);
  EXPECT_EQ(highlighting.engine->statistics().loads, 1);
}

TEST(CodeSyntaxEngine, PlainTextAndNoLanguageNeverReachTheEngine) {
  HighlightingEngine highlighting;
  for (const std::optional<QString>& language :
       {std::optional<QString>(), std::optional(u"plaintext"_qs), std::optional(u"TXT"_qs), std::optional(u"cobol"_qs)})
    EXPECT_TRUE(tokensOf(*highlighting.engine, u"int x = 1;"_qs, language).empty());
  // An empty source is answered early too, even with a language that has a grammar.
  EXPECT_TRUE(tokensOf(*highlighting.engine, QString(), u"c"_qs).empty());
  // No load either: the empty answer is decided before the script is fetched, not by running it.
  EXPECT_EQ(highlighting.engine->statistics().loads, 0);
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 0);
}

TEST(CodeSyntaxEngine, SourcesUpTo200000UnitsAreHighlighted) {
  HighlightingEngine highlighting;
  // One comment: one token, well under the token limit.
  const QString longest = u"# "_qs + QString(CodeSyntaxEngine::kLongestSource - 2, u'a');
  // Two units of "# " and 199,998 of "a" make exactly 200,000, the longest source still accepted;
  // one more gives nothing.
  const CodeTokens tokens = tokensOf(*highlighting.engine, longest, u"bash"_qs);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].length, CodeSyntaxEngine::kLongestSource);
  EXPECT_TRUE(tokensOf(*highlighting.engine, longest + u'a', u"bash"_qs).empty());
  // The source that is one unit too long was turned away before the script, so only the first
  // counts.
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 1);
}

TEST(CodeSyntaxEngine, LineSeparatorsKeepTheEditorsOffsets) {
  HighlightingEngine highlighting;
  const QString source = u"int a;\u2028return 1;"_qs;
  const CodeTokens tokens = tokensOf(*highlighting.engine, source, u"c"_qs);
  QStringList spans;
  // Cutting the spans from the original source exposes any drift: one unit too many after the
  // separator would give "eturn " instead of "return".
  for (const CodeToken& token : tokens) spans << source.mid(token.location, token.length);
  // "int" at 0, "return" at 7 and "1" at 14: where the editor shows them.
  EXPECT_EQ(spans, (QStringList{u"int"_qs, u"return"_qs, u"1"_qs}));
}

TEST(CodeSyntaxEngine, CarriageReturnGivesNothingAndThatIsCached) {
  HighlightingEngine highlighting;
  const QString source = u"int a;\rint b;"_qs;
  EXPECT_TRUE(tokensOf(*highlighting.engine, source, u"c"_qs).empty());
  EXPECT_TRUE(tokensOf(*highlighting.engine, source, u"c"_qs).empty());
  // The second request was served from the cache, so an empty result counts as a result here,
  // unlike the failures further down, which are not kept.
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 1);
}

TEST(CodeSyntaxEngine, FortyNinthResultEvictsTheOldest) {
  HighlightingEngine highlighting;
  // Each number makes a distinct source and so a distinct key; 49 of them push out "int x0 = 1;"
  // alone.
  for (int i = 0; i < 49; ++i) tokensOf(*highlighting.engine, u"int x%1 = 1;"_qs.arg(i), u"c"_qs);
  const std::vector<CodeSyntaxKey> keys = highlighting.engine->cachedKeys();
  ASSERT_EQ(keys.size(), 48u);
  EXPECT_EQ(keys.front().source, u"int x1 = 1;");
  EXPECT_EQ(keys.back().source, u"int x48 = 1;");
  // "py" and "python" are two entries of one grammar.
  tokensOf(*highlighting.engine, u"x = 1"_qs, u"py"_qs);
  tokensOf(*highlighting.engine, u"x = 1"_qs, u"python"_qs);
  // 49 calls for the numbered sources, then one for each spelling: the cache key holds the
  // language as written, so the second spelling finds nothing stored.
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 51);
}

TEST(CodeSyntaxEngine, ProgramResourceMeansTheVariableIsNeverRead) {
  QTemporaryDir folder;
  // Puts the real script under the resource name in the folder passed as the program's, where it
  // must win over the environment lookup.
  ASSERT_TRUE(QFile::copy(testing::highlightScriptPath(), folder.filePath(CodeSyntaxEngine::kResourceName)));
  // Atomic because the lookup may be called on another thread than the test's, and declared before
  // the engine so that it outlives the lambda referring to it.
  std::atomic<int> reads = 0;
  HighlightingEngine highlighting({folder.path(), [&reads](const char*) {
                                     ++reads;
                                     return u"/nowhere/highlight.js"_qs;
                                   }});
  EXPECT_FALSE(tokensOf(*highlighting.engine, u"int x;"_qs, u"c"_qs).empty());
  EXPECT_EQ(reads.load(), 0);
}

TEST(CodeSyntaxEngine, FailedLoadGivesNothingAndIsTriedAgain) {
  std::atomic<int> reads = 0;
  HighlightingEngine highlighting({QString(), [&reads](const char* name) {
                                     EXPECT_STREQ(name, "VELMORA_SYNTAX_RESOURCE");
                                     // The first lookup names a missing file and the second the
                                     // real script, so the same request fails once and then
                                     // succeeds.
                                     return ++reads == 1 ? u"/nowhere/highlight.js"_qs : testing::highlightScriptPath();
                                   }});
  EXPECT_TRUE(tokensOf(*highlighting.engine, u"int x;"_qs, u"c"_qs).empty());
  EXPECT_FALSE(tokensOf(*highlighting.engine, u"int x;"_qs, u"c"_qs).empty());
  // Two attempts but one load: the count covers loads that succeeded.
  EXPECT_EQ(highlighting.engine->statistics().loads, 1);
}

TEST(CodeSyntaxEngine, ThrowingScriptOrRunningOutOfMemoryGivesNothingUncached) {
  QTemporaryDir folder;
  // A highlighter that throws for "throw", grows without end for "grow" and
  // marks anything else as one keyword.
  const QString script = writeScript(folder, u"fake.js"_qs, R"(
    var hljs = { highlight: function (code, options) {
      if (code === "throw") throw new Error("no");
      if (code === "grow") { var all = []; for (;;) all.push("x".repeat(1000) + all.length); }
      return { value: '<span class="hljs-keyword">' + code + '</span>' };
    } };)");
  // The cap of 16 MiB, 16,777,216 bytes, lets "grow" run out quickly instead of using up the
  // machine's memory.
  HighlightingEngine highlighting({QString(), [script](const char*) { return script; }}, 16u * 1024 * 1024);
  EXPECT_TRUE(tokensOf(*highlighting.engine, u"throw"_qs, u"c"_qs).empty());
  EXPECT_TRUE(tokensOf(*highlighting.engine, u"grow"_qs, u"c"_qs).empty());
  // Asked a second time to show that the failure was not stored; a cached one would leave the call
  // count below at three.
  EXPECT_TRUE(tokensOf(*highlighting.engine, u"throw"_qs, u"c"_qs).empty());
  // The engine still answers after running out of memory.
  EXPECT_EQ(tokensOf(*highlighting.engine, u"ok"_qs, u"c"_qs), (CodeTokens{{0, 2, u"hljs-keyword"_qs}}));
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 4);
  // Only the request that succeeded is kept, and running out of memory did not cost a second load.
  EXPECT_EQ(highlighting.engine->cachedKeys(), (std::vector<CodeSyntaxKey>{{u"ok"_qs, u"c"_qs}}));
  EXPECT_EQ(highlighting.engine->statistics().loads, 1);
}

TEST(CodeSyntaxEngine, CompletionsRunOnTheEnginesOwnThread) {
  HighlightingEngine highlighting;
  auto name = std::make_shared<std::promise<QString>>();
  std::future<QString> answer = name->get_future();
  highlighting.engine->highlight({{u"int x;"_qs, u"c"_qs}},
                                 [name](CodeTokens) { name->set_value(QThread::currentThread()->objectName()); });
  // The engine does not hand results back to the caller's thread, so a client that touches the GUI
  // must move over to it by itself.
  EXPECT_EQ(answer.get(), u"com.velmora.code-syntax");
}

TEST(CodeSyntaxEngine, QueuedRequestReplacedByANewerOneIsSkipped) {
  HighlightingEngine highlighting;
  auto client = std::make_shared<int>(0);
  testing::Gate gate;
  // Holds the engine's thread, so the three requests below pile up in its queue. It has to be
  // posted before them, or the first could run before the newer one arrives.
  highlighting.thread->post({[&gate](ScriptContext&) { gate.wait(); }, {}});
  std::promise<CodeTokens> older;
  std::promise<CodeTokens> newer;
  std::promise<CodeTokens> sameKey;
  highlighting.engine->highlight({{u"int a;"_qs, u"c"_qs}, client, u"B1"_qs, 1},
                                 [&older](CodeTokens t) { older.set_value(std::move(t)); });
  // Another paragraph of the same client is no newer request of this one.
  highlighting.engine->highlight({{u"int b;"_qs, u"c"_qs}, client, u"B2"_qs, 1},
                                 [&sameKey](CodeTokens t) { sameKey.set_value(std::move(t)); });
  // Same client and same paragraph "B1" with revision 2, which makes revision 1 out of date while
  // it is still queued.
  highlighting.engine->highlight({{u"int ab;"_qs, u"c"_qs}, client, u"B1"_qs, 2},
                                 [&newer](CodeTokens t) { newer.set_value(std::move(t)); });
  // Must come before any get(): the futures are filled on the thread that the gate is holding.
  gate.open();
  // A skipped request is still answered, with no tokens, so a caller waiting for its completion is
  // not left hanging.
  EXPECT_TRUE(older.get_future().get().empty());
  EXPECT_FALSE(sameKey.get_future().get().empty());
  EXPECT_FALSE(newer.get_future().get().empty());
  EXPECT_EQ(highlighting.engine->statistics().skipped, 1);
  // Three requests, one skipped before its script ran, leave two calls.
  EXPECT_EQ(highlighting.engine->statistics().scriptCalls, 2);
}

TEST(CodeSyntaxEngine, RequestsOfAClientThatWentAreSkipped) {
  HighlightingEngine highlighting;
  auto client = std::make_shared<int>(0);
  testing::Gate gate;
  highlighting.thread->post({[&gate](ScriptContext&) { gate.wait(); }, {}});
  std::promise<CodeTokens> answer;
  highlighting.engine->highlight({{u"int a;"_qs, u"c"_qs}, client, u"B1"_qs, 1},
                                 [&answer](CodeTokens t) { answer.set_value(std::move(t)); });
  // The address is taken while the client lives, because release knows a client by its pointer
  // alone and reset leaves none to ask for.
  const void* gone = client.get();
  // The queued request does not keep its client alive, so this ends it while the request still
  // waits behind the gate.
  client.reset();
  highlighting.engine->release(gone);
  gate.open();
  EXPECT_TRUE(answer.get_future().get().empty());
  EXPECT_EQ(highlighting.engine->statistics().skipped, 1);
}

TEST(CodeSyntaxEngine, RunningRequestReplacedByANewerOneIsStopped) {
  HighlightingEngine highlighting;
  auto client = std::make_shared<int>(0);
  const CodeSyntaxKey first{u"int a = 1;"_qs, u"c"_qs};
  std::promise<CodeTokens> newer;
  // As the first request's script starts, a newer request for the same
  // paragraph comes: the running script is stopped at its next check.
  highlighting.engine->setBeforeCall([&](const CodeSyntaxKey& key) {
    // The newer request's own script call reaches this hook too. Without the check it would queue
    // itself again, and setting the promise a second time would throw.
    if (key == first)
      highlighting.engine->highlight({{u"int b = 2;"_qs, u"c"_qs}, client, u"B1"_qs, 2},
                                     [&newer](CodeTokens t) { newer.set_value(std::move(t)); });
  });
  EXPECT_TRUE(tokensOf(*highlighting.engine, {first, client, u"B1"_qs, 1}).empty());
  EXPECT_FALSE(newer.get_future().get().empty());
  // Counted as stopped rather than skipped, because its script had already begun.
  EXPECT_EQ(highlighting.engine->statistics().stopped, 1);
  const std::vector<CodeSyntaxKey> cached = highlighting.engine->cachedKeys();
  // The stopped run leaves no entry, so its empty answer cannot be served later as the real result
  // for that source.
  EXPECT_EQ(cached, (std::vector<CodeSyntaxKey>{{u"int b = 2;"_qs, u"c"_qs}}));
}

} // namespace
} // namespace velmora
