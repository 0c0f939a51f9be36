#include "tests/Velmora/shell/ShellStoreFixture.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/MeaningSearch.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SearchResultOpening.h"
#include "Velmora/store/ThoughtRenaming.h"
#include "core/foundation/Pending.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace velmora {
namespace {

using testing::ShellStoreFixture;

class PaletteNeighbours final : public velmora::testing::QuietNeighbours {
public:
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override { return std::make_unique<SearchSession>(); }
};

// The real index, except that while `held` its answers wait for release():
// a search that answers before anyone looks cannot show its stale rows.
class GatedSearch final : public LocalSearch {
public:
  Pending<LocalSearchResult> search(LocalSearchRequest request) override {
    if (!held) return index.search(std::move(request));
    pending.push_back(std::move(request));
    promises.push_back(std::make_unique<Promise<LocalSearchResult>>());
    return promises.back()->pending();
  }
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest request) override {
    if (!presentsHeld) return index.present(std::move(matches), std::move(request));
    heldPresents.push_back(std::make_unique<Promise<LocalSearchResult>>());
    heldPresentations.emplace_back(std::move(matches), std::move(request));
    return heldPresents.back()->pending();
  }
  // Rows asked to be made whole never come.
  void dropHeldPresents() {
    for (const auto& promise : heldPresents) promise->fulfil(nullptr);
    heldPresents.clear();
    heldPresentations.clear();
  }
  // The rows asked for meanwhile come, in the order asked.
  void releaseHeldPresents() {
    presentsHeld = false;
    for (std::size_t i = 0; i < heldPresents.size(); ++i)
      heldPresents[i]->fulfil(index.present(heldPresentations[i].first, heldPresentations[i].second).result());
    heldPresents.clear();
    heldPresentations.clear();
  }
  void release() {
    held = false;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      promises[i]->fulfil(index.search(pending[i]).result());
    }
  }

  LocalSearchIndex index;
  bool held = false;
  bool presentsHeld = false;
  std::vector<std::unique_ptr<Promise<LocalSearchResult>>> heldPresents;
  std::vector<std::pair<std::vector<SearchMatch>, LocalSearchRequest>> heldPresentations;
  std::vector<LocalSearchRequest> pending;
  std::vector<std::unique_ptr<Promise<LocalSearchResult>>> promises;
};

class SearchPaletteTest : public ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    neighbours = std::make_unique<PaletteNeighbours>();
  }
  void TearDown() override {
    palette.reset();
    ShellStoreFixture::TearDown();
  }

  // A library of thoughts (titles as their first paragraph) and saved
  // workspaces, with the palette open over it.
  void open(const std::vector<QString>& thoughts, const std::vector<QString>& workspaces = {}) {
    LibraryOpening opening = libraryOf(thoughts);
    opening.archive.session.focused.reset();
    for (const QString& title : workspaces) {
      Workspace workspace;
      workspace.id = QStringLiteral("w-") + title;
      workspace.title = title;
      workspace.saved = true;
      workspace.opened = clock.now();
      opening.archive.collection.workspaces.set(workspace.id, workspace);
    }
    openOver(std::move(opening));
  }
  // The palette open over this library.
  void openOver(LibraryOpening opening) {
    makeStore(std::move(opening));
    session = static_cast<SearchSession*>(&store->searchSession());
    palette = std::make_unique<SearchPalette>(*store, *session, local, meaning, delays, Appearance::light);
    palette->setOpen([this](const SearchMatch& result) { openSearchResult(*store, context, result); });
    palette->resize(640, 560);
    store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
    palette->show();
    settle();
  }
  // A library of `count` thoughts, each holding "lantern" in its third
  // paragraph, with the palette open over it.
  void openLanternNotes(int count) {
    const auto paragraph = [](const QString& text) {
      Block block = newEmptyParagraph();
      block.text = text;
      return block;
    };
    LibraryOpening opening = libraryOf({});
    for (int i = 0; i < count; ++i) {
      const QString title = QStringLiteral("Note %1").arg(i);
      addThought(opening.archive.collection, title,
                 {paragraph(title), paragraph(QStringLiteral("a line")),
                  paragraph(QStringLiteral("by the lantern, number %1").arg(i))},
                 clock.now());
    }
    openOver(std::move(opening));
  }
  // Every row of the published hits as it would be made all at once.
  std::vector<SearchMatch> rowsMadeAllAtOnce(const QString& query) const {
    const Collection& library = store->archive().collection;
    return presentSearchResults(session->matches(), library, query, DestinationContexts::build(library, false));
  }
  // Return opens the highlighted row's thought at its passage.
  void returnOpensAtItsPassage(const SearchMatch& row) {
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_FALSE(store->interface().showSearch);
    EXPECT_EQ(store->archive().session.focused, row.ref);
    ASSERT_TRUE(row.passageID);
    ASSERT_TRUE(store->interface().editorReveal);
    EXPECT_EQ(store->interface().editorReveal->blockID, *row.passageID);
  }
  void typeQuery(const QString& text) {
    palette->field()->setFocus();
    QTest::keyClicks(palette->field(), text);
  }
  bool searched() {
    return testing::spinUntil([&] { return !palette->searchingShown(); });
  }

  GatedSearch local;
  MeaningSearch meaning;
  std::unique_ptr<SearchPalette> palette;
  SearchSession* session = nullptr;
  NavigationHistory navigation;
  // Answers later, as a person does, when the question is asked.
  testing::HeldLeaveQuestion question;
  OpeningContext context{navigation, question.check([this] { return store.get(); })};
};

TEST_F(SearchPaletteTest, OpensOnRecentsWithHeadersAndStatus) {
  open({QStringLiteral("Garden"), QStringLiteral("Kitchen")}, {QStringLiteral("Plans")});
  ASSERT_EQ(palette->results().size(), 3u);
  EXPECT_EQ(palette->results()[0].workspaceID, QStringLiteral("w-Plans"));
  EXPECT_EQ(palette->results()[0].preview, QStringLiteral("Saved workspace"));
  EXPECT_EQ(palette->headers(),
            (std::vector{QStringLiteral("Workspaces"), QStringLiteral("Recent thoughts"), QString()}));
  EXPECT_EQ(palette->statusLabel()->text(), QStringLiteral("Recent writing and workspaces"));
  EXPECT_FALSE(palette->emptyState()->isVisible());
  // The first row is highlighted at once.
  EXPECT_EQ(session->selection().id, palette->results()[0].id());
  EXPECT_TRUE(palette->scopeTab(0)->style().selected);
  EXPECT_FALSE(palette->scopeTab(1)->style().selected);
}

// The icon says what a row opens: a task, a workspace, a block, or a
// thought, found at one of its passages or not.
TEST(SearchPaletteRows, EachKindHasItsSymbol) {
  SearchMatch thought;
  thought.ref = ContentRef::thought(QStringLiteral("T"));
  SearchMatch passage = thought;
  passage.passageID = QStringLiteral("B");
  SearchMatch block;
  block.ref = ContentRef::block(QStringLiteral("B"));
  SearchMatch workspace;
  workspace.workspaceID = QStringLiteral("W");
  struct Case {
    const char* name;
    SearchMatch match;
    bool task;
    const char* symbol;
  };
  const Case cases[] = {
      {"a thought", thought, false, "text.alignleft"},
      {"a thought at a passage", passage, false, "text.alignleft"},
      {"a block", block, false, "text.quote"},
      {"a task", block, true, "checklist"},
      {"a workspace", workspace, false, "square.grid.2x2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchPalette::rowSymbolName(c.match, c.task), QString::fromLatin1(c.symbol)) << c.name;
}

// The results lie on the inset colour in a rectangle rounded by 16 on the
// palette's own colour.
TEST_F(SearchPaletteTest, TheResultsLieInARoundedInset) {
  open({QStringLiteral("Garden")});
  QWidget* results = palette->findChild<QWidget*>(QStringLiteral("search-results"));
  ASSERT_NE(results, nullptr);
  const QImage shot = results->grab().toImage();
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
  };
  const QColor floating = paletteColor(PaletteColor::floating, Appearance::light);
  const QColor inset = paletteColor(PaletteColor::inset, Appearance::light);
  for (const QPoint corner : {QPoint(1, 1), QPoint(shot.width() - 2, 1), QPoint(1, shot.height() - 2),
                              QPoint(shot.width() - 2, shot.height() - 2)})
    EXPECT_TRUE(near(shot.pixelColor(corner), floating)) << corner.x() << "," << corner.y();
  EXPECT_TRUE(near(shot.pixelColor(16, 1), inset));
  EXPECT_TRUE(near(shot.pixelColor(1, 16), inset));
  EXPECT_TRUE(near(shot.pixelColor(3, 3), floating)) << "outside the corner's curve of 16";
}

// Telling a thought from same-titled ones reads every thought's title (a
// million blocks' library holds 100,000): the palette opens on its recent
// rows at once and their labels, made by a worker, come into them after.
TEST_F(SearchPaletteTest, RecentRowsShowAtOnceAndTheirLabelsFollow) {
  LibraryOpening opening = libraryOf({QStringLiteral("Garden"), QStringLiteral("Kitchen"), QStringLiteral("Garden")});
  opening.archive.session.focused.reset();
  makeStore(std::move(opening));
  session = static_cast<SearchSession*>(&store->searchSession());
  palette = std::make_unique<SearchPalette>(*store, *session, local, meaning, delays, Appearance::light);
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  palette->show();
  const auto labelled = [&] {
    return std::ranges::count_if(palette->results(), [](const SearchMatch& row) { return row.context.has_value(); });
  };
  ASSERT_EQ(palette->results().size(), 3u);
  EXPECT_EQ(labelled(), 0) << "the opening waited for the labels";
  EXPECT_EQ(session->selection().id, palette->results()[0].id());

  ASSERT_TRUE(testing::spinUntil([&] { return labelled() == 2; }));
  ASSERT_EQ(palette->results().size(), 3u);
  for (const SearchMatch& row : palette->results())
    if (row.title == QStringLiteral("Garden")) {
      ASSERT_TRUE(row.context);
      EXPECT_TRUE(row.context->startsWith(QStringLiteral("Created "))) << row.context->toStdString();
    }
  EXPECT_EQ(session->selection().id, palette->results()[0].id());

  // Reopened over the same library, the labels are there at once.
  palette->hide();
  palette->show();
  EXPECT_EQ(labelled(), 2);
}

// While the catalogue is being made, the rows of the hits in titles come
// first, still searching; the whole answer replaces them, and a first
// answer that comes after the whole one is dropped.
TEST_F(SearchPaletteTest, RowsFromTitlesComeFirstAndTheWholeAnswerReplacesThem) {
  open({QStringLiteral("Garden plans"), QStringLiteral("Kitchen"), QStringLiteral("Garden tools")});
  local.held = true;
  typeQuery(QStringLiteral("garden"));
  // One search per letter; the last is the one still wanted.
  ASSERT_FALSE(local.pending.empty());
  LocalSearchRequest request = local.pending.back();
  ASSERT_TRUE(request.titlesFirst);
  const auto titlesFirst = request.titlesFirst;
  request.titlesFirst = nullptr;
  const LocalSearchResult whole = local.index.search(request).result();
  // (The palette moves the rows out of the answer it takes.)
  const std::vector<SearchMatch> rows = whole->presented;
  ASSERT_EQ(rows.size(), 2u);

  const auto firstRow = [&] {
    auto first = std::make_shared<LocalSearchAnswer>(*whole);
    first->matches->resize(1);
    first->presented.resize(1);
    return first;
  };
  titlesFirst(firstRow());
  ASSERT_TRUE(testing::spinUntil([&] { return palette->results().size() == 1; }));
  EXPECT_TRUE(palette->searchingShown());
  EXPECT_EQ(palette->results()[0].id(), rows[0].id());
  EXPECT_EQ(session->selection().id, rows[0].id());

  local.promises.back()->fulfil(whole);
  ASSERT_TRUE(searched());
  EXPECT_EQ(palette->results(), rows);

  // A first answer that comes after the whole one changes nothing.
  typeQuery(QStringLiteral(" tools"));
  LocalSearchRequest narrower = local.pending.back();
  const auto narrowerFirst = narrower.titlesFirst;
  narrower.titlesFirst = nullptr;
  const LocalSearchResult narrowerWhole = local.index.search(narrower).result();
  const std::vector<SearchMatch> narrowerRows = narrowerWhole->presented;
  ASSERT_EQ(narrowerRows.size(), 1u);
  local.promises.back()->fulfil(narrowerWhole);
  ASSERT_TRUE(searched());
  auto late = std::make_shared<LocalSearchAnswer>();
  late->matches = rows;
  late->presented = rows;
  narrowerFirst(late);
  settle();
  EXPECT_EQ(palette->results(), narrowerRows);
}

TEST_F(SearchPaletteTest, EmptyStatesByScope) {
  open({});
  EXPECT_TRUE(palette->emptyState()->isVisible());
  EXPECT_EQ(palette->emptyTitle()->text(), QStringLiteral("Your writing will appear here."));
  EXPECT_TRUE(palette->headers().empty());
  palette->scopeTab(2)->click();
  ASSERT_TRUE(searched());
  EXPECT_EQ(palette->emptyTitle()->text(), QStringLiteral("No saved workspaces yet."));
  EXPECT_EQ(palette->statusLabel()->text(), QStringLiteral("All workspaces"));
  typeQuery(QStringLiteral("zebra"));
  ASSERT_TRUE(searched());
  EXPECT_EQ(palette->emptyTitle()->text(), QStringLiteral("No matches yet."));
}

TEST_F(SearchPaletteTest, TypingFindsAndDownReturnOpensAndHides) {
  open({QStringLiteral("Garden plans"), QStringLiteral("Kitchen"), QStringLiteral("Garden tools")});
  typeQuery(QStringLiteral("garden"));
  ASSERT_TRUE(searched());
  ASSERT_EQ(palette->results().size(), 2u);
  EXPECT_EQ(palette->headers().front(), QStringLiteral("Thoughts"));
  EXPECT_EQ(palette->statusLabel()->text(), QStringLiteral("Search across your writing and workspaces"));
  const SearchMatch second = palette->results()[1];
  QTest::keyClick(palette->field(), Qt::Key_Down);
  EXPECT_EQ(session->selection().id, second.id());
  QTest::keyClick(palette->field(), Qt::Key_Down);
  EXPECT_EQ(session->selection().id, second.id()) << "no wrap at the end";
  QTest::keyClick(palette->field(), Qt::Key_Return);
  EXPECT_FALSE(store->interface().showSearch);
  EXPECT_EQ(store->archive().session.focused, second.ref);
}

TEST_F(SearchPaletteTest, ALibraryEditDisablesRowsUntilFreshResults) {
  open({QStringLiteral("Garden plans"), QStringLiteral("Kitchen")});
  typeQuery(QStringLiteral("garden"));
  ASSERT_TRUE(searched());
  ASSERT_EQ(palette->results().size(), 1u);
  const ContentRef found = *palette->results()[0].ref;

  Archive edited = store->archive();
  const QString kitchen = thoughtTitled(QStringLiteral("Kitchen"));
  Block block = *edited.collection.blocks.find(edited.collection.thoughts.find(kitchen)->blocks[0]);
  block.text = QStringLiteral("Kitchen garden");
  edited.collection.blocks.set(block.id, block);
  local.held = true;
  store->setArchive(edited);
  settle();
  EXPECT_TRUE(palette->stale());
  EXPECT_TRUE(palette->searchingShown());
  EXPECT_FALSE(palette->list()->model()->index(0, 0).flags().testFlag(Qt::ItemIsEnabled));
  // Return does nothing meanwhile.
  QTest::keyClick(palette->field(), Qt::Key_Return);
  EXPECT_TRUE(store->interface().showSearch);
  local.release();
  ASSERT_TRUE(searched());
  EXPECT_EQ(palette->results().size(), 2u);
  EXPECT_TRUE(palette->list()->model()->index(0, 0).flags().testFlag(Qt::ItemIsEnabled));
  EXPECT_EQ(session->selection().id, QStringLiteral("t:") + found.rawID) << "the highlight stays on its row";
}

TEST_F(SearchPaletteTest, ReturnWhileAnInputMethodComposesDoesNotSubmit) {
  open({QStringLiteral("Garden")});
  palette->field()->setFocus();
  QInputMethodEvent composing(QStringLiteral("ga"), {});
  QApplication::sendEvent(palette->field(), &composing);
  ASSERT_TRUE(palette->field()->composing());
  QTest::keyClick(palette->field(), Qt::Key_Return);
  QTest::keyClick(palette->field(), Qt::Key_Escape);
  EXPECT_TRUE(store->interface().showSearch);
  EXPECT_NE(store->archive().session.focused,
            std::optional(ContentRef::thought(thoughtTitled(QStringLiteral("Garden")))));
}

TEST_F(SearchPaletteTest, RowsFurtherDownComeWholeAsTheListReachesThem) {
  // More hits than the worker makes whole at once, each at a passage.
  constexpr int kThoughts = 260;
  openLanternNotes(kThoughts);
  typeQuery(QStringLiteral("lantern"));
  ASSERT_TRUE(searched());
  const std::vector<SearchMatch> eager = rowsMadeAllAtOnce(QStringLiteral("lantern"));
  ASSERT_EQ(eager.size(), std::size_t(kThoughts));
  ASSERT_EQ(palette->results().size(), eager.size());
  ASSERT_LT(session->wholeRows(), eager.size()) << "the rows past the first are only listed";
  for (std::size_t i = 0; i < eager.size(); ++i) EXPECT_EQ(palette->results()[i].id(), eager[i].id());

  // Down, row after row, past the rows first made whole: each row is whole
  // by the time it is highlighted, and Return opens it at its passage. The
  // list is never made again meanwhile: only the rows that changed are.
  int resets = 0;
  QObject::connect(palette->list()->model(), &QAbstractItemModel::modelReset, palette.get(), [&] { ++resets; });
  const std::size_t target = session->wholeRows() + 20;
  for (std::size_t i = 0; i < target; ++i) {
    QTest::keyClick(palette->field(), Qt::Key_Down);
    ASSERT_TRUE(testing::spinUntil([&] { return session->wholeRows() > i; }));
  }
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(session->selection().id, eager[target].id());
  EXPECT_EQ(palette->results()[target], eager[target]);
  const QAbstractItemModel& rows = *palette->list()->model();
  constexpr int kHighlightedRole = Qt::UserRole + 4; // the rows' own role for the highlight
  EXPECT_TRUE(rows.index(int(target), 0).data(kHighlightedRole).toBool()) << "the highlighted row is drawn so";
  EXPECT_FALSE(rows.index(int(target) - 1, 0).data(kHighlightedRole).toBool());

  // Hidden and shown again (a window minimised): the finished search is
  // not run again. Thrown to the end: the rest come whole, and the list
  // stays there.
  palette->hide();
  palette->show();
  settle();
  QScrollBar* bar = palette->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(testing::spinUntil([&] { return session->wholeRows() == eager.size(); }));
  settle();
  EXPECT_EQ(palette->results(), eager);
  EXPECT_EQ(bar->value(), bar->maximum());
  const QModelIndex last = palette->list()->model()->index(int(eager.size()) - 1, 0);
  EXPECT_EQ(last.data(Qt::DisplayRole).toString(), eager.back().title);
  EXPECT_EQ(session->selection().id, eager[target].id()) << "the highlight stays where it was";

  returnOpensAtItsPassage(eager[target]);
}

// A row chosen before the worker made it whole (its rows asked for and not
// back yet) opens at its passage all the same.
TEST_F(SearchPaletteTest, AListedRowChosenBeforeItIsWholeOpensAtItsPassage) {
  openLanternNotes(260);
  local.presentsHeld = true;
  typeQuery(QStringLiteral("lantern"));
  ASSERT_TRUE(searched());
  const std::vector<SearchMatch> eager = rowsMadeAllAtOnce(QStringLiteral("lantern"));
  const std::size_t target = eager.size() - 1;
  ASSERT_GE(target, session->wholeRows());
  session->setSelection(PaletteSelection{eager[target].id()});
  ASSERT_EQ(palette->results()[target].id(), eager[target].id());
  ASSERT_TRUE(palette->results()[target].passagePending) << "the row is not whole yet";

  returnOpensAtItsPassage(eager[target]);
  local.dropHeldPresents();
}

TEST_F(SearchPaletteTest, EscapeCloses) {
  open({QStringLiteral("Garden")});
  QTest::keyClick(palette->field(), Qt::Key_Escape);
  EXPECT_FALSE(store->interface().showSearch);
}

// Back to a place the palette was open in: its query shows at once and its
// hits come back as rows when the worker made them, reading as they did
// (excerpts, and the labels that tell same-titled thoughts apart), with the
// highlight where it was; the GUI thread neither looks each hit up nor
// makes a row of it.
TEST_F(SearchPaletteTest, ARestoredPlaceShowsItsQueryAtOnceAndItsRowsAsTheyWereWhenTheWorkerMadeThem) {
  openLanternNotes(30);
  ASSERT_TRUE(renameThought(*store, thoughtTitled(QStringLiteral("Note 2")), QStringLiteral("Note 1")));
  typeQuery(QStringLiteral("lantern"));
  ASSERT_TRUE(searched());
  const std::vector<SearchMatch> before = palette->results();
  ASSERT_EQ(before.size(), 30u);
  ASSERT_EQ(session->wholeRows(), before.size());
  ASSERT_EQ(std::ranges::count_if(before, [](const SearchMatch& row) { return row.context.has_value(); }), 2);
  session->setSelection(PaletteSelection{before[7].id()});
  const SearchSnapshot place = session->snapshot();

  session->restore(SearchSnapshot{});
  local.presentsHeld = true;
  session->restore(place);
  EXPECT_EQ(palette->field()->text(), QStringLiteral("lantern"));
  EXPECT_TRUE(palette->results().empty()) << "rows were made on the GUI thread";
  EXPECT_TRUE(palette->searchingShown());
  EXPECT_FALSE(palette->emptyState()->isVisible()) << "a place with hits said it had none";
  EXPECT_EQ(session->selection().id, before[7].id()) << "the highlight was lost while the rows were made";

  local.releaseHeldPresents();
  ASSERT_TRUE(testing::spinUntil([&] { return palette->results().size() == before.size(); }));
  EXPECT_EQ(palette->results(), before);
  EXPECT_EQ(session->selection().id, before[7].id());
  EXPECT_FALSE(palette->searchingShown());
  returnOpensAtItsPassage(before[7]);
}

// Left far down a common word's rows, a place comes back with its highlight
// in view and the rows there whole.
TEST_F(SearchPaletteTest, ARestoredPlaceHighlightedFarDownShowsItsHighlightWhole) {
  openLanternNotes(260);
  typeQuery(QStringLiteral("lantern"));
  ASSERT_TRUE(searched());
  QScrollBar* bar = palette->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(testing::spinUntil([&] { return session->wholeRows() == palette->results().size(); }));
  const std::vector<SearchMatch> before = palette->results();
  const std::size_t target = 200;
  session->setSelection(PaletteSelection{before[target].id()});
  const SearchSnapshot place = session->snapshot();

  session->restore(SearchSnapshot{});
  session->restore(place);
  ASSERT_TRUE(testing::spinUntil([&] { return palette->results().size() == before.size(); }));
  ASSERT_TRUE(testing::spinUntil([&] { return session->wholeRows() > target; }));
  settle();
  EXPECT_EQ(session->selection().id, before[target].id());
  const QRect shown = palette->list()->visualRect(palette->list()->model()->index(int(target), 0));
  EXPECT_TRUE(palette->list()->viewport()->rect().contains(shown)) << "the highlighted row is out of view";
  for (std::size_t i = 0; i < session->wholeRows(); ++i) EXPECT_EQ(palette->results()[i], before[i]) << i;
  returnOpensAtItsPassage(before[target]);
}

// Rows made for a place come late when the person moved on: a search typed
// meanwhile, or another place, keeps its own rows.
TEST_F(SearchPaletteTest, ARestoredPlacesRowsComingLateReplaceNothing) {
  openLanternNotes(30);
  typeQuery(QStringLiteral("lantern"));
  ASSERT_TRUE(searched());
  const SearchSnapshot lanterns = session->snapshot();
  session->setQuery(QStringLiteral("note 1"));
  ASSERT_TRUE(searched());
  const std::vector<SearchMatch> notes = palette->results();
  ASSERT_FALSE(notes.empty());
  ASSERT_NE(notes.size(), 30u);
  const SearchSnapshot noteOnes = session->snapshot();

  struct Case {
    const char* what;
    std::function<void()> meanwhile;
  };
  const std::vector<Case> cases{
      {"a search typed", [&] { session->setQuery(QStringLiteral("note 1")); }},
      {"another place", [&] { session->restore(noteOnes); }},
  };
  for (const Case& next : cases) {
    SCOPED_TRACE(next.what);
    session->restore(SearchSnapshot{});
    local.presentsHeld = true;
    session->restore(lanterns);
    next.meanwhile();
    local.releaseHeldPresents();
    ASSERT_TRUE(searched());
    settle();
    EXPECT_EQ(palette->results(), notes);
    EXPECT_EQ(session->query(), QStringLiteral("note 1"));
  }
}

} // namespace
} // namespace velmora
