/*
 * Pins down how the flags describing the shell's state become one page, that page's surface colour
 * and the toolbar's title. The page rule is checked over all 512 flag combinations against a
 * priority table kept in the test, and a few chosen cases are then spelled out by hand. The title
 * rule has its own table because it ranks the flags differently: with both the tasks and trash
 * flags set, choosePage gives the tasks page while chooseToolbarTitle gives "Trash".
 */
#include "Velmora/shell/PageChoice.h"

#include <gtest/gtest.h>

#include <array>

namespace velmora {
namespace {

// Every combination of the nine flags, as a bit pattern.
PageFlags flagsFrom(unsigned bits) {
  // Each flag has its own bit, and a non-zero result of the mask becomes true. For example 96 is
  // 32 + 64, so it sets onCanvas and hasWorkspace and nothing else.
  PageFlags flags;
  flags.showSettings = bits & 1U;
  flags.browsingTasks = bits & 2U;
  flags.browsingHistory = bits & 4U;
  flags.browsingLibrary = bits & 8U;
  flags.showTrash = bits & 16U;
  flags.onCanvas = bits & 32U;
  flags.hasWorkspace = bits & 64U;
  flags.hasFocused = bits & 128U;
  flags.focusedAvailable = bits & 256U;
  return flags;
}

TEST(PageChoice, EveryFlagCombinationFollowsTheFixedOrder) {
  // The page wins only when no earlier page's condition holds, whatever the
  // later flags say.
  for (unsigned bits = 0; bits < 512; ++bits) {
    const PageFlags f = flagsFrom(bits);
    // Rows stand in order of priority, and the last two need both of their flags. With bits 416
    // (32 + 128 + 256) the canvas row fails for want of a workspace, so focusedThought is
    // expected.
    const std::array<std::pair<bool, RootPage>, 7> order{{
        {f.showSettings, RootPage::settings},
        {f.browsingTasks, RootPage::tasks},
        {f.browsingHistory, RootPage::history},
        {f.browsingLibrary, RootPage::library},
        {f.showTrash, RootPage::trash},
        {f.onCanvas && f.hasWorkspace, RootPage::canvas},
        {f.hasFocused && f.focusedAvailable, RootPage::focusedThought},
    }};
    RootPage expected = RootPage::empty;
    for (const auto& [holds, page] : order)
      if (holds) {
        expected = page;
        // The first row that holds must win; without the break a later row would overwrite it.
        break;
      }
    EXPECT_EQ(choosePage(f), expected) << "flags " << bits;
  }
}

TEST(PageChoice, FallsThroughWhenCanvasOrFocusIsGone) {
  PageFlags canvasWithoutWorkspace;
  canvasWithoutWorkspace.onCanvas = true;
  canvasWithoutWorkspace.hasFocused = true;
  canvasWithoutWorkspace.focusedAvailable = true;
  EXPECT_EQ(choosePage(canvasWithoutWorkspace), RootPage::focusedThought);

  PageFlags trashedFocus;
  trashedFocus.hasFocused = true;
  // focusedAvailable is left at its default, so having a focused thought is not enough to show it.
  EXPECT_EQ(choosePage(trashedFocus), RootPage::empty);

  PageFlags tasksAndTrash;
  tasksAndTrash.browsingTasks = true;
  tasksAndTrash.showTrash = true;
  EXPECT_EQ(choosePage(tasksAndTrash), RootPage::tasks);
}

TEST(PageChoice, SurfacesPerPage) {
  EXPECT_EQ(pageSurface(RootPage::settings), PaletteColor::paper);
  EXPECT_EQ(pageSurface(RootPage::trash), PaletteColor::paper);
  EXPECT_EQ(pageSurface(RootPage::canvas), PaletteColor::canvas);
  EXPECT_EQ(pageSurface(RootPage::focusedThought), PaletteColor::writing);
  EXPECT_EQ(pageSurface(RootPage::empty), std::nullopt);
}

TEST(ToolbarTitle, PutsTheTrashBeforeTheTasksScreen) {
  struct Case {
    const char* name;
    PageFlags flags;
    ToolbarTitle expected;
  };
  auto with = [](auto set) {
    PageFlags flags;
    set(flags);
    return flags;
  };
  // Only the tasks row expects true in the last member, and the rows without a page title expect
  // an empty string.
  const Case cases[] = {
      {"settings over everything",
       with([](PageFlags& f) { f.showSettings = f.showTrash = f.browsingTasks = f.onCanvas = f.hasWorkspace = true; }),
       {TitleArea::pageTitle, QStringLiteral("Settings"), false}},
      {"trash before tasks",
       with([](PageFlags& f) { f.showTrash = f.browsingTasks = true; }),
       {TitleArea::pageTitle, QStringLiteral("Trash"), false}},
      {"tasks with its button",
       with([](PageFlags& f) { f.browsingTasks = f.browsingHistory = true; }),
       {TitleArea::pageTitle, QStringLiteral("Tasks"), true}},
      {"history before library",
       with([](PageFlags& f) { f.browsingHistory = f.browsingLibrary = true; }),
       {TitleArea::pageTitle, QStringLiteral("History"), false}},
      {"library",
       with([](PageFlags& f) { f.browsingLibrary = true; }),
       {TitleArea::pageTitle, QStringLiteral("Library"), false}},
      {"canvas with a workspace",
       with([](PageFlags& f) { f.onCanvas = f.hasWorkspace = true; }),
       {TitleArea::workspaceToolbar, {}, false}},
      {"canvas without a workspace", with([](PageFlags& f) { f.onCanvas = true; }), {TitleArea::contentRow, {}, false}},
      {"nothing", PageFlags{}, {TitleArea::contentRow, {}, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseToolbarTitle(c.flags), c.expected) << c.name;
}

} // namespace
} // namespace velmora
