#include "Velmora/blocks/ScriptSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

void touch(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A program finds its scripts in a build folder (beside it), in an
// installed copy (the data folder next to its bin folder) and, for tests,
// where a variable says; beside it wins.
TEST(ScriptSource, FindsTheScriptBesideTheProgramThenInstalledThenByTheVariable) {
  struct Case {
    const char* name;
    std::vector<QString> files;
    std::optional<QString> found;
  };
  const std::vector<Case> cases = {
      {"build folder", {u"prefix/bin/highlight.min.js"_qs}, u"prefix/bin/highlight.min.js"_qs},
      {"installed", {u"prefix/share/velmora/highlight.min.js"_qs}, u"prefix/share/velmora/highlight.min.js"_qs},
      {"both",
       {u"prefix/bin/highlight.min.js"_qs, u"prefix/share/velmora/highlight.min.js"_qs},
       u"prefix/bin/highlight.min.js"_qs},
      {"variable", {}, u"/elsewhere/highlight.js"_qs},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"prefix/bin"_qs)));
    for (const QString& file : c.files) touch(root.filePath(file));
    const ScriptSource source{root.filePath(u"prefix/bin"_qs), [](const char* name) {
                                return name == std::string_view("SCRIPT") ? u"/elsewhere/highlight.js"_qs : QString();
                              }};
    const std::optional<QString> found = source.locate(u"highlight.min.js"_qs, "SCRIPT");
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(*found, c.found->startsWith(u'/') ? *c.found : root.filePath(*c.found)) << c.name;
  }
  const ScriptSource nothing{QString(), [](const char*) { return QString(); }};
  EXPECT_FALSE(nothing.locate(u"highlight.min.js"_qs, "SCRIPT"));
}

} // namespace
} // namespace velmora
