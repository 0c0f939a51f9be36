/*
 * Checks the two strings a search match derives from its fields: the line of detail shown for it
 * and the id that tells it apart. Both are computed from whatever the fields hold when called, so
 * the tests fill a plain SearchMatch and compare the result. The two methods rank the fields
 * differently: detail() lets a workspace id outweigh a reference, while id() lets the reference
 * win.
 */
#include "Velmora/store/SearchMatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

TEST(SearchMatchText, DetailIsTheContextThenThePreviewAndAWorkspaceNamesOne) {
  struct Case {
    const char* name;
    std::optional<ContentRef> ref;
    std::optional<QString> workspaceID;
    QString preview;
    bool isContentPreview;
    std::optional<QString> context;
    QString detail;
  };
  const auto thought = ContentRef::thought(QStringLiteral("T"));
  const auto block = ContentRef::block(QStringLiteral("B"));
  const QString label = QStringLiteral("Plans · Created Mar 4, 2026");
  // The rows pair up around the context. For a thought or block, label and "an excerpt" join with
  // " · ", and a missing or empty context leaves no stray separator. With isContentPreview the
  // preview is dropped, so without a context the detail is empty. A workspace shows its preview
  // just when it has no context.
  const std::vector<Case> cases = {
      {"context first, then the preview", thought, std::nullopt, QStringLiteral("an excerpt"), false, label,
       label + QStringLiteral(" · an excerpt")},
      {"an empty context is left out", thought, std::nullopt, QStringLiteral("an excerpt"), false, QString(),
       QStringLiteral("an excerpt")},
      {"no context: the preview alone", block, std::nullopt, QStringLiteral("an excerpt"), false, std::nullopt,
       QStringLiteral("an excerpt")},
      {"a content preview is the title already", thought, std::nullopt, QStringLiteral("an excerpt"), true,
       std::nullopt, QString()},
      {"a content preview keeps its context", thought, std::nullopt, QStringLiteral("an excerpt"), true, label, label},
      {"a workspace without context shows its preview", std::nullopt, QStringLiteral("W"), QStringLiteral("Workspace"),
       false, std::nullopt, QStringLiteral("Workspace")},
      {"a workspace with context shows the label alone", std::nullopt, QStringLiteral("W"), QStringLiteral("Workspace"),
       false, label, label},
      {"a workspace id decides even beside a reference", block, QStringLiteral("W"), QStringLiteral("Workspace"), false,
       label, label},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchMatch match;
    match.ref = c.ref;
    match.workspaceID = c.workspaceID;
    match.preview = c.preview;
    match.isContentPreview = c.isContentPreview;
    match.context = c.context;
    EXPECT_EQ(match.detail(), c.detail);
  }
}

TEST(SearchMatchText, IdFollowsTheReferenceBeforeTheWorkspace) {
  SearchMatch match;
  // With neither field set the id is the bare prefix, not an empty string.
  EXPECT_EQ(match.id(), QStringLiteral("w:"));
  match.workspaceID = QStringLiteral("W");
  EXPECT_EQ(match.id(), QStringLiteral("w:W"));
  // The workspace id "W" is still set here, so "b:B" shows the reference taking precedence.
  match.ref = ContentRef::block(QStringLiteral("B"));
  EXPECT_EQ(match.id(), QStringLiteral("b:B"));
}

} // namespace
} // namespace velmora
