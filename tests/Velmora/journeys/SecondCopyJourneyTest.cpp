// A second copy of the program that didn't meet the first (its temporary
// folder, where the single-instance guard lives, is another) finds the
// library's folder held: its window shows the library, read-only, rather
// than an empty one, and the first copy goes on writing it.
#include "JourneyFixture.h"

#include "core/model/ReadableText.h"

#include <QTemporaryDir>

namespace velmora::testing {
namespace {

bool libraryHoldsThought(const Archive& saved, const QString& title) {
  for (const auto& [id, thought] : saved.collection.thoughts)
    if (!thought.trashed && displayName(saved.collection, ContentRef::thought(id)) == title) return true;
  return false;
}

class SecondCopyJourney : public Journey {};

TEST_F(SecondCopyJourney, ALibraryTheFirstCopyHoldsIsShownReadOnlyByTheSecond) {
  editLibrary([](Archive& archive, Timestamp now) {
    for (const char* title : {"Harbour notes", "Tide tables"}) {
      Block line = newEmptyParagraph();
      line.text = QStringLiteral("Written before either copy started.");
      addThought(archive.collection, QString::fromLatin1(title), {line}, now);
    }
  });

  ASSERT_TRUE(step(QStringLiteral("the first copy opens the library")));
  launchProgram();
  ASSERT_TRUE(sidebarRow(QStringLiteral("Harbour notes"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a second copy, with a temporary folder of its own")));
  auto first = std::move(program);
  const QTemporaryDir elsewhere;
  const QByteArray temporary = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(elsewhere.path()));
  launchProgram();
  if (temporary.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", temporary);
  // Its sidebar lists the library's thoughts (an empty library lists none).
  EXPECT_TRUE(sidebarRow(QStringLiteral("Harbour notes"))) << where() << describe();
  EXPECT_TRUE(sidebarRow(QStringLiteral("Tide tables"))) << where() << describe();
  quitWithSigterm();

  ASSERT_TRUE(step(QStringLiteral("the first copy still runs and saves")));
  program = std::move(first);
  ASSERT_EQ(program->state(), QProcess::Running) << "the first copy ended beside the second";
  quitWithSigterm();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(libraryHoldsThought(*saved, QStringLiteral("Harbour notes")));
  EXPECT_TRUE(libraryHoldsThought(*saved, QStringLiteral("Tide tables")));
}

} // namespace
} // namespace velmora::testing
