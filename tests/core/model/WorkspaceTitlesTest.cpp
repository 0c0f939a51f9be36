/*
 * Checks how availableWorkspaceTitle turns a wanted title into one that no other live workspace
 * has. Titles are compared trimmed, without regard to case and with runs of spaces collapsed, but
 * the answer keeps the wording asked for.
 */
#include "core/model/WorkspaceTitles.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct WorkspaceTitles : ::testing::Test {
  Collection library;

  // A trashed workspace is stored like the others and differs only in its date, which is what must
  // take its title out of the comparison.
  void add(const QString& id, const QString& title, bool trashed = false) {
    Workspace workspace;
    workspace.id = id;
    workspace.title = title;
    if (trashed) workspace.trashed = Timestamp{5};
    library.workspaces.set(id, workspace);
  }
};

TEST_F(WorkspaceTitles, TakenTitlesGetTheNextFreeNumber) {
  add("1", "Untitled workspace");
  add("2", "Plans");
  add("3", "plans   notes");
  add("4", "Old", true);
  add("5", QString::fromUtf16(u"Caf\u00E9"));

  const struct {
    const char16_t* wanted;
    const char16_t* answer;
  } cases[] = {
      {u"", u"Untitled workspace (2)"},
      {u"   \t", u"Untitled workspace (2)"}, // spaces only count as empty
      {u" plans ", u"plans (2)"},            // trimmed, numbered, case kept as written
      {u"PLANS", u"PLANS (2)"},
      {u"Plans   Notes", u"Plans   Notes (2)"}, // inner spacing kept, compared collapsed
      {u"Old", u"Old"},                         // trashed titles never block
      {u"Cafe", u"Cafe"},                       // accents make a different title
      {u"Caf\u00E9", u"Caf\u00E9 (2)"},
      {u"Fresh", u"Fresh"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(availableWorkspaceTitle(library, QString::fromUtf16(c.wanted)), QString::fromUtf16(c.answer))
        << QString::fromUtf16(c.wanted).toStdString();

  // With the plain title and number 2 both taken, the count moves on to 3.
  add("6", "Untitled workspace (2)");
  EXPECT_EQ(availableWorkspaceTitle(library, QString()), QStringLiteral("Untitled workspace (3)"));
}

TEST_F(WorkspaceTitles, TheExcludedWorkspaceKeepsItsOwnTitle) {
  add("1", "Plans");
  // Workspace 1 is left out of the comparison; otherwise its own title would block it and become
  // "Plans (2)".
  EXPECT_EQ(availableWorkspaceTitle(library, QStringLiteral("Plans"), QStringLiteral("1")), QStringLiteral("Plans"));
  // A second workspace now holds the title in another case, so leaving out workspace 1 no longer
  // helps.
  add("2", "plans");
  EXPECT_EQ(availableWorkspaceTitle(library, QStringLiteral("Plans"), QStringLiteral("1")),
            QStringLiteral("Plans (2)"));
}

} // namespace
