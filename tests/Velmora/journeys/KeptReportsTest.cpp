// A long sanitized run gathers its reports instead of failing at the first
// (VELMORA_JOURNEY_KEEP_REPORTS); at the end each is copied out of the
// journey's home before the home goes.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

TEST(KeptReports, EveryFileIsKeptUnderItsOwnName) {
  QTemporaryDir from;
  QTemporaryDir to;
  ASSERT_TRUE(from.isValid() && to.isValid());
  const std::map<QString, QByteArray> reports = {{QStringLiteral("report.101"), "WARNING: ThreadSanitizer: one"},
                                                 {QStringLiteral("report.202"), "WARNING: ThreadSanitizer: two"}};
  for (const auto& [name, text] : reports) {
    QFile file(from.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
  }
  const QString kept = to.filePath(QStringLiteral("1234"));

  EXPECT_TRUE(keepFiles(from.path(), kept).isEmpty());

  EXPECT_EQ(QDir(kept).entryList(QDir::Files).size(), 2);
  for (const auto& [name, text] : reports) {
    QFile file(QDir(kept).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(file.readAll(), text) << name.toStdString();
  }
}

} // namespace
} // namespace velmora::testing
