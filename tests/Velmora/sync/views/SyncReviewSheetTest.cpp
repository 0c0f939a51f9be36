// The review sheet driven like a user: a conflict listed on the Account page
// opens the sheet; selecting a version and "Keep selected" resolves it;
// "Keep both"/"Keep all" by count; keeping a deletion asks first; a
// selection made before the passage changed goes stale.
#include "SyncViewsFixture.h"
#include "tests/support/ShownAlert.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/sync/views/SyncReviewSheet.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncVersionBody.h"
#include "Velmora/sync/views/SyncVersionText.h"

#include "Velmora/blocks/WritingPreviewCache.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace velmora::testing {
namespace {

// Adds to the fixture what the sheet tests share. A test first calls open(), which builds `device`
// with the given versions of B1 in conflict, then puts a sheet over the returned controller and
// clicks its buttons. Results are read back from the device's store, not just from the sheet, so a
// test sees whether a choice really reached the archive.
class SyncReviewSheetTest : public SyncViewsFixture {
public:
  // Needs open() or a device made by hand first, since the sheet is built over `device->store`.
  // With `confirm` left empty the sheet asks about deletions in its own message box; a function
  // passed here takes the place of that question.
  std::unique_ptr<SyncReviewSheet> sheetOver(SyncController& controller,
                                             SyncReviewSheet::DeletionConfirmation confirm = {}) {
    auto sheet =
        std::make_unique<SyncReviewSheet>(controller, *device->store, Appearance::light, nullptr, std::move(confirm));
    sheet->show();
    return sheet;
  }
  // Clicks the deleted version of the passage B1; false when none shows.
  bool selectTheDeletion(SyncReviewSheet& sheet) {
    // The key is the one conflictedArchive() writes its versions under. The result of find() is
    // dereferenced at once, so B1 must have a register by now.
    const SyncRegister& shown = *device->store->archive().sync->records.find(QStringLiteral("block:B1"));
    // A version without a value is a deletion. It is found by that and not by position, so the
    // helper does not rely on the order in which the joined register holds its versions.
    const auto deletion =
        std::find_if(shown.versions.begin(), shown.versions.end(), [](const SyncVersion& v) { return !v.value; });
    if (deletion == shown.versions.end()) return false;
    auto* button = sheet.findChild<ControlButton*>(QStringLiteral("sync-review-version-") + deletion->id);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  // Counts by title, the mark by which a writing kept as a separate thought is told from the
  // library's own thoughts.
  int recoveredThoughts() const {
    int count = 0;
    device->store->archive().collection.thoughts.forEach([&](const QString&, const Thought& thought) {
      if (thought.title == QStringLiteral("Recovered writing")) ++count;
    });
    return count;
  }
};

TEST_F(SyncReviewSheetTest, AConflictOnTheAccountPageIsReviewedAndKept) {
  // Two values make a true conflict: conflictedArchive() writes each from its own copy of the same
  // synced start, as peers D0 and D1, so neither version replaces the other.
  SyncController& controller =
      open(true, {paragraphValue(QStringLiteral("Mine")), paragraphValue(QStringLiteral("Theirs"))});
  // The page takes the sign-in model that open() creates last, so it can't be built before that
  // call.
  SyncSettingsView page(controller, *signIn, Appearance::light);
  page.show();
  ASSERT_TRUE(page.reviewRow()->isVisible());
  EXPECT_EQ(page.reviewRow()->titleLabel()->text(), QStringLiteral("Writing to review"));

  QTest::mouseClick(page.reviewButton(), Qt::LeftButton);
  SyncReviewSheet* sheet = page.reviewSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->isModal());
  EXPECT_EQ(sheet->size(), QSize(620, 560));
  ASSERT_EQ(sheet->versionButtons().size(), 2U);
  EXPECT_EQ(sheet->versionButtons()[0]->accessibleName(), QStringLiteral("Select version 1"));
  EXPECT_EQ(sheet->remainingLabel()->text(), QStringLiteral("1 passage remaining"));
  EXPECT_EQ(sheet->thoughtTitleLabel()->text(), QStringLiteral("Notes"));
  // Nothing is selected when the sheet opens, so there is no version to keep yet.
  EXPECT_FALSE(sheet->keepSelectedButton()->isEnabled());
  EXPECT_EQ(sheet->keepAllButton()->text(), QStringLiteral("Keep both"));

  // Version buttons carry the version's id in their object name. Looking the button up by the id
  // of versions[0] ties the click to a known version in the store.
  ControlButton* mine = sheet->findChild<ControlButton*>(
      QStringLiteral("sync-review-version-") +
      device->store->archive().sync->records.find(QStringLiteral("block:B1"))->versions[0].id);
  ASSERT_TRUE(mine);
  QTest::mouseClick(mine, Qt::LeftButton);
  EXPECT_TRUE(mine->style().selected);
  ASSERT_TRUE(sheet->keepSelectedButton()->isEnabled());
  QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);

  // B1 was the one passage in conflict, so resolving it leaves no key to show and the sheet offers
  // its Done button. The sheet stays open until that is pressed.
  EXPECT_FALSE(sheet->shownKey());
  ASSERT_TRUE(sheet->doneButton());
  EXPECT_TRUE(controller.reviewKeys().empty());
  // The page was not touched since the review began: its row has to disappear by itself once the
  // controller has no keys left.
  EXPECT_FALSE(page.reviewRow()->isVisible());
  EXPECT_FALSE(controller.reviewIssue());
  QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible());
}

// The sheet, its margins and the space around the version cards are the
// writing's paper, in either appearance.
TEST_F(SyncReviewSheetTest, TheSheetIsDrawnOnTheTextBackground) {
  SyncController& controller =
      open(true, {paragraphValue(QStringLiteral("Mine")), paragraphValue(QStringLiteral("Theirs"))});
  // One conflict serves both appearances, because this test draws the sheet without resolving
  // anything.
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    SyncReviewSheet sheet(controller, *device->store, appearance);
    sheet.show();
    ASSERT_TRUE(sheet.remainingLabel());
    const QImage drawn = sheet.grab().toImage();
    const QColor paper = textBackgroundColor(appearance);
    // Between the two version cards.
    const QWidget* card = sheet.versionButtons().front()->parentWidget();
    // The parent of a version button is its card. The point lies halfway along the first card and
    // 6 below its bottom edge, in the gap before the second, and mapTo() turns it into the sheet's
    // coordinates.
    const QPoint beside = card->mapTo(&sheet, QPoint(card->width() / 2, card->height() + 6));
    // Four places are sampled: the top left corner, the right margin at half height, just above
    // the remaining label, and the gap between cards. An inner widget painting its own background
    // would show up in one of the last two even with the margins right.
    for (const QPoint at : {QPoint(6, 6), QPoint(sheet.width() - 6, sheet.height() / 2),
                            sheet.remainingLabel()->mapTo(&sheet, QPoint(0, -8)), beside})
      EXPECT_EQ(drawn.pixelColor(at).rgb(), paper.rgb())
          << at.x() << "," << at.y() << " dark " << (appearance == Appearance::dark);
  }
}

// The title and the enabled state follow the number of writings, not of versions. A, B and a
// deletion are three versions but two writings, so the button says "Keep both"; A and a deletion
// leave one writing, and the button is disabled.
TEST_F(SyncReviewSheetTest, KeepBothOrKeepAllByTheNumberOfWritings) {
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> versions;
    QString title;
    bool enabled;
  };
  const auto a = paragraphValue(QStringLiteral("A"));
  const auto b = paragraphValue(QStringLiteral("B"));
  const auto c = paragraphValue(QStringLiteral("C"));
  const std::vector<Case> cases = {
      {"two writings", {a, b}, QStringLiteral("Keep both"), true},
      {"two writings and a deletion", {a, b, std::nullopt}, QStringLiteral("Keep both"), true},
      {"three writings", {a, b, c}, QStringLiteral("Keep all"), true},
      {"one writing and a deletion", {a, std::nullopt}, QStringLiteral("Keep both"), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case gets a new device, so thoughts recovered in one case are not counted in the next.
    // The sheet of the previous round is already destroyed, as it is local to the loop body.
    SyncController& controller = open(true, test.versions);
    auto sheet = sheetOver(controller);
    EXPECT_EQ(sheet->keepAllButton()->text(), test.title);
    EXPECT_EQ(sheet->keepAllButton()->isEnabled(), test.enabled);
    // With the button disabled there is no result to check, and the conflict simply stays.
    if (!test.enabled) continue;
    QTest::mouseClick(sheet->keepAllButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->shownKey());
    int writings = 0;
    for (const auto& value : test.versions) writings += value ? 1 : 0;
    // One writing remains in the passage itself and the others become thoughts. A, B and C give 3
    // - 1 = 2; A, B and a deletion give 2 - 1 = 1, since the deletion adds nothing.
    EXPECT_EQ(recoveredThoughts(), writings - 1) << "every other writing is kept as a thought of its own";
  }
}

TEST_F(SyncReviewSheetTest, KeepingTheDeletedVersionAsksFirst) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), std::nullopt});
  int asked = 0;
  bool answer = false;
  auto sheet = sheetOver(controller, [&](QWidget*, std::function<void(bool)> answered) {
    ++asked;
    answered(answer);
  });
  const SyncRegister& shown = *device->store->archive().sync->records.find(QStringLiteral("block:B1"));
  const auto deletion =
      std::find_if(shown.versions.begin(), shown.versions.end(), [](const SyncVersion& v) { return !v.value; });
  // Checked before `deletion` is dereferenced, as the end iterator has no id to read.
  ASSERT_NE(deletion, shown.versions.end());
  const QString deletionID = deletion->id;
  ControlButton* button = sheet->findChild<ControlButton*>(QStringLiteral("sync-review-version-") + deletionID);
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Select deleted version"));
  QTest::mouseClick(button, Qt::LeftButton);

  QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(sheet->shownKey()) << "Cancel changes nothing";
  // Stops the test here if the selection was lost, because the next line reads through it.
  ASSERT_TRUE(sheet->choice());
  EXPECT_EQ(sheet->choice()->versionID, deletionID) << "and keeps the selection";

  answer = true;
  QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);
  // The refusal is not remembered: pressing the button again asks again, with the selection still
  // in place.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(sheet->shownKey());
  // Keeping the deletion takes the block out of the collection as well, beyond settling the
  // register.
  EXPECT_FALSE(device->store->archive().collection.blocks.find(QStringLiteral("B1")));
}

// The real question: Return answers "Cancel", since keeping the deletion
// can't be undone; the passage stays under review with its writing, and
// "Keep deletion" pressed by hand still keeps the deletion.
TEST_F(SyncReviewSheetTest, ReturnInTheDeletionQuestionKeepsEveryVersion) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), std::nullopt});
  auto sheet = sheetOver(controller);
  ASSERT_TRUE(selectTheDeletion(*sheet));
  {
    // Set up before the click so that it is ready when the box appears. It ends with this block,
    // which leaves the second question further down to be answered by the test itself.
    AlertAnswer reply(Qt::Key_Return);
    QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);
    // Open over the sheet, and the click is over.
    auto* box = sheet->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->shownKey()) << "kept before the answer";
    // The box may be deleted once it is answered. The guarded pointer turns null then, where a
    // plain one would dangle in the wait below.
    const QPointer<QMessageBox> asked = box;
    // Waits for both halves: the alert was seen and its box is gone, whether deleted or just
    // hidden. Checking sooner could find the passage unchanged merely because the answer had not
    // arrived.
    ASSERT_TRUE(runUntil([&] { return reply.alert().shown && (!asked || !asked->isVisible()); }));
    EXPECT_EQ(reply.alert().text, QStringLiteral("Keep the deleted version?"));
    EXPECT_EQ(reply.alert().buttons, (QStringList{QStringLiteral("Keep deletion"), QStringLiteral("Cancel")}));
    // Return presses the default button, so this is what makes a hasty Return harmless.
    EXPECT_EQ(reply.alert().defaultButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(sheet->shownKey());
    EXPECT_TRUE(device->store->archive().collection.blocks.find(QStringLiteral("B1")));
  }

  QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);
  QMessageBox* box = nullptr;
  // The box answered earlier may still be a child of the sheet, hidden, so the first match is not
  // good enough. The visible one is the new question.
  for (QMessageBox* open : sheet->findChildren<QMessageBox*>())
    if (open->isVisible()) box = open;
  ASSERT_NE(box, nullptr);
  QAbstractButton* keep = nullptr;
  for (QAbstractButton* button : box->buttons())
    if (button->text() == QStringLiteral("Keep deletion")) keep = button;
  ASSERT_NE(keep, nullptr);
  keep->click();
  // The box reports its answer through the event loop, so the sheet need not have moved on when
  // click() returns.
  ASSERT_TRUE(runUntil([&] { return !sheet->shownKey(); }));
  EXPECT_FALSE(device->store->archive().collection.blocks.find(QStringLiteral("B1")));
}

// The sheet may close while its question is open: the answer given then
// keeps nothing.
TEST_F(SyncReviewSheetTest, AnAnswerAfterTheSheetClosedKeepsNothing) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), std::nullopt});
  std::function<void(bool)> held;
  // Stores the reply function without calling it, which leaves the question open for as long as
  // the test likes.
  auto sheet = sheetOver(controller, [&](QWidget*, std::function<void(bool)> answered) { held = answered; });
  ASSERT_TRUE(selectTheDeletion(*sheet));
  QTest::mouseClick(sheet->keepSelectedButton(), Qt::LeftButton);
  // Proves that the click did ask; calling an empty std::function would throw.
  ASSERT_TRUE(held);
  // Destroys the sheet while the reply function lives on in `held`. Calling it afterwards must
  // neither reach into the destroyed sheet nor resolve the passage.
  sheet.reset();
  held(true);
  EXPECT_TRUE(device->store->archive().collection.blocks.find(QStringLiteral("B1")));
  const SyncRegister* still = device->store->archive().sync->records.find(QStringLiteral("block:B1"));
  ASSERT_TRUE(still);
  // The block's presence alone would not prove this, as it would also be there had the writing
  // been kept. Two versions show that neither was chosen.
  EXPECT_EQ(still->versions.size(), 2u) << "the passage is still in conflict";
}

TEST_F(SyncReviewSheetTest, ASelectionGoesStaleWhenThePassageChangesUnderneath) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), paragraphValue(QStringLiteral("B"))});
  auto sheet = sheetOver(controller);
  // The selection is made against a passage with two versions; the third one added below is what
  // makes it out of date.
  QTest::mouseClick(sheet->versionButtons()[0], Qt::LeftButton);
  ASSERT_TRUE(sheet->keepSelectedButton()->isEnabled());
  EXPECT_FALSE(sheet->staleNotice()->isVisible());

  // Another computer's version arrives.
  Archive next = device->store->archive();
  SyncRegister grown = *next.sync->records.find(QStringLiteral("block:B1"));
  // Starts from an existing version so that the fields not set here hold plausible values. The id,
  // the clock and the value are then replaced.
  SyncVersion late = grown.versions.front();
  late.id = QStringLiteral("Z:1");
  // Z wrote neither of the other versions and this clock names no other peer, so the new version
  // stands beside them as a third choice.
  late.clock = {{QStringLiteral("Z"), 1}};
  late.value = paragraphValue(QStringLiteral("Late"));
  grown.versions.push_back(late);
  next.sync->records.set(QStringLiteral("block:B1"), grown);
  // The changes so far were made on copies; this hands them to the store, and the sheet has to
  // notice by itself.
  device->store->setArchive(next);

  // The sheet may rebuild later than the store changes, so the test waits for the third card
  // before judging the selection.
  ASSERT_TRUE(runUntil([&] { return sheet->versionButtons().size() == 3; }));
  EXPECT_FALSE(sheet->keepSelectedButton()->isEnabled());
  EXPECT_TRUE(sheet->staleNotice()->isVisible());
  for (ControlButton* button : sheet->versionButtons()) EXPECT_FALSE(button->style().selected);
  // The buttons are fetched from the sheet again, since those from before the change may have been
  // replaced. Choosing anew, with all three versions in view, clears the notice.
  QTest::mouseClick(sheet->versionButtons()[1], Qt::LeftButton);
  EXPECT_FALSE(sheet->staleNotice()->isVisible());
}

TEST_F(SyncReviewSheetTest, AnUnreadableVersionBlocksEveryChoice) {
  // Built by hand because open() makes the device straight from its values, and here one value has
  // to be spoiled before the device exists.
  Archive archive =
      conflictedArchive({paragraphValue(QStringLiteral("A")), paragraphValue(QStringLiteral("B"))}, server.url());
  SyncRegister held = *archive.sync->records.find(QStringLiteral("block:B1"));
  // Well-formed JSON that is not a block, so it fails as a passage and not as text.
  held.versions[1].value = QStringLiteral("{\"newer\":true}");
  archive.sync->records.set(QStringLiteral("block:B1"), held);
  device = std::make_unique<SyncDevice>(archive);
  // The factory ignores its four arguments and hands out the fixture's scripted transport. No
  // connection is restored, as the review works from the archive alone.
  SyncController& controller = device->makeController(
      [this](const QString&, const QUrl&, const QString&, const QString&) { return transport; }, server.url());
  auto sheet = sheetOver(controller);
  // The readable version is disabled too: choosing it would discard a writing that this program
  // can't show.
  for (ControlButton* button : sheet->versionButtons()) EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(sheet->keepAllButton()->isEnabled());
  EXPECT_FALSE(sheet->keepSelectedButton()->isEnabled());
  EXPECT_EQ(sheet->versionButtons()[1]->text(), QStringLiteral("Unreadable version"));
}

TEST_F(SyncReviewSheetTest, EscapeDecidesLater) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), paragraphValue(QStringLiteral("B"))});
  auto sheet = sheetOver(controller);
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  // The sheet closes without resolving, so B1 is still the one key under review.
  EXPECT_EQ(controller.reviewKeys().size(), 1U) << "everything stays under review";
}

// The height is worked out once for a width and reused. renderCount() exposes how often the text
// was really laid out, which the returned heights alone would not reveal.
TEST(SyncVersionText, MeasuresOnceAWidth) {
  SyncVersionText text;
  EXPECT_EQ(text.measure(300), 0) << "no block yet";
  text.configure(Block::make(QStringLiteral("B"), BlockKind::paragraph,
                             QStringLiteral("A paragraph long enough to wrap when the column is narrow enough.")));
  // Read after configure(), so the counts below are relative and include just the work of
  // measure().
  const int start = text.renderCount();
  const int wide = text.measure(600);
  EXPECT_GT(wide, 0);
  EXPECT_EQ(text.measure(600), wide);
  EXPECT_EQ(text.renderCount(), start + 1);
  const int narrow = text.measure(90);
  EXPECT_EQ(text.renderCount(), start + 2);
  EXPECT_GT(narrow, wide);
  // A width of 20 is raised to 80 before it is used, so asking for 80 next finds the same
  // measurement. The count therefore rises to start + 3 and stays there.
  const int narrowest = text.measure(20);
  EXPECT_EQ(text.measure(80), narrowest) << "never narrower than 80";
  EXPECT_EQ(text.renderCount(), start + 3);
  // Passes the text its own block again. Setting an equal block must not throw away the height, or
  // each refresh of the sheet would lay the text out anew.
  text.configure(*text.block());
  EXPECT_EQ(text.measure(80), narrowest);
  EXPECT_EQ(text.renderCount(), start + 3) << "an equal block keeps the measurement";
}

TEST(SyncVersionText, ChipsAreWordsAndLinksCannotBeFollowed) {
  // Each mention is a single placeholder character in the text: "See " fills 0 to 3, the link
  // stands at 4, " and " fills 5 to 9 and the date stands at 10. The marks below must use these
  // positions.
  Block block = Block::make(QStringLiteral("B"), BlockKind::paragraph,
                            QStringLiteral("See ") + LinkMention::character() + QStringLiteral(" and ") +
                                DateMention::character());
  TextMark link;
  link.start = 4;
  link.length = 1;
  link.linkMention = LinkMention{QStringLiteral("https://example.com/page"), QStringLiteral("Example")};
  TextMark date;
  date.start = 10;
  date.length = 1;
  date.dateMention = DateMention{QStringLiteral("D"), Timestamp{794318400}, false, QStringLiteral("UTC")};
  TextMark plainLink;
  plainLink.start = 0;
  plainLink.length = 3;
  plainLink.link = QStringLiteral("https://example.com");
  block.marks = {plainLink, link, date};
  const AttributedText text = SyncVersionText::render(block, 400);
  // The link is shown by its title, not its address. The check ends before the date, whose wording
  // is not fixed here.
  EXPECT_TRUE(text.string().startsWith(QStringLiteral("See Example and ")));
  // U+FFFC is the object replacement character; one left over would mean a mention was not turned
  // into words.
  EXPECT_FALSE(text.string().contains(QChar(0xFFFC)));
  // Covers the ordinary link on "See" as well as the mention: both keep their words and lose what
  // would make them clickable.
  for (const AttributedText::Run& run : text.runs()) {
    EXPECT_FALSE(run.attributes.contains(EditorKey::link));
    EXPECT_FALSE(run.attributes.contains(EditorKey::attachment));
  }
}

TEST(SyncVersionBody, PlaceholdersByKind) {
  struct Case {
    const char* name;
    SyncReviewContent content;
    QString message;
    bool text;
  };
  const ManualClock clock{Timestamp{1000}};
  // Shared by the whole test, so the zero expected at the end also covers the bodies built from
  // the table.
  int asked = 0;
  WritingPreviewCache cache(clock, [&](const PreviewRequest&) {
    ++asked;
    return fulfilled(QImage());
  });
  const WritingAssetStore assets(QStringLiteral("/nonexistent"));
  // The table block has empty text but one filled cell. It must be drawn as writing, which shows
  // that emptiness is not judged by the text alone.
  const std::vector<Case> cases = {
      {"deletion", SyncReviewContent::deleted(), QStringLiteral("This version removes the passage."), false},
      {"empty paragraph", SyncReviewContent::writing(Block::make(QStringLiteral("B"), BlockKind::paragraph, QString())),
       QStringLiteral("Empty block"), false},
      {"contents", SyncReviewContent::writing(Block::make(QStringLiteral("B"), BlockKind::contents, QString())),
       QStringLiteral("Headings from the thought"), false},
      {"audio without a caption",
       SyncReviewContent::writing(Block::make(QStringLiteral("B"), BlockKind::audio, QString())),
       QStringLiteral("No caption"), false},
      {"table with empty text",
       SyncReviewContent::writing(
           Block::make(QStringLiteral("B"), BlockKind::table, QString(), {}, false, 0, {{QStringLiteral("cell")}})),
       QString(), true},
  };
  for (const Case& test : cases) {
    SyncVersionBody body(test.content, assets, cache, Appearance::light);
    // A body without a message label reads as an empty string here, which is what the table case
    // expects.
    EXPECT_EQ(body.message() ? body.message()->text() : QString(), test.message) << test.name;
    EXPECT_EQ(body.text() != nullptr, test.text) << test.name;
  }
  Block image = Block::make(QStringLiteral("B"), BlockKind::image, QString());
  WritingMedia media;
  media.name = QStringLiteral("photo.png");
  media.mimeType = QStringLiteral("image/png");
  // The media has an address on the web but no asset id, so there is no stored file to preview.
  media.remoteURL = QStringLiteral("https://example.com/photo.png");
  image.media = media;
  SyncVersionBody remote(SyncReviewContent::writing(image), assets, cache, Appearance::light);
  ASSERT_TRUE(remote.preview());
  EXPECT_EQ(remote.preview()->text(), QStringLiteral("Preview unavailable on this computer"));
  EXPECT_EQ(remote.message()->text(), QStringLiteral("No caption"));
  EXPECT_EQ(asked, 0) << "a web image is not fetched for review";
}

// The kind row draws the kind's own symbol, as the block menus do, before
// the kind's name.
TEST(SyncVersionBody, TheKindRowShowsTheKindsOwnSymbol) {
  const ManualClock clock{Timestamp{1000}};
  WritingPreviewCache cache(clock, [](const PreviewRequest&) { return fulfilled(QImage()); });
  const WritingAssetStore assets(QStringLiteral("/nonexistent"));
  for (const BlockKind kind : {BlockKind::paragraph, BlockKind::heading1, BlockKind::todo, BlockKind::callout,
                               BlockKind::code, BlockKind::table, BlockKind::audio}) {
    const Block block = Block::make(QStringLiteral("B"), kind, QStringLiteral("Words"));
    SyncVersionBody body(SyncReviewContent::writing(block), assets, cache, Appearance::light);
    // The body is never shown, so its layout would not have run. Giving it a size and activating
    // the layout puts the symbol's label in its final place before geometry() is read.
    body.resize(480, body.sizeHint().height());
    body.layout()->activate();
    QLabel* drawn = body.kindSymbol();
    ASSERT_TRUE(drawn) << label(kind).toStdString();
    // Compares the pixels in the label's rectangle with the kind's symbol in the secondary text
    // colour. The tolerance allows for small drawing differences.
    EXPECT_LT(symbolMismatch(body, QRectF(drawn->geometry()), symbol(kind), settingsSecondaryText(Appearance::light)),
              0.2)
        << label(kind).toStdString();
  }
  // A deletion has no block and so no kind to draw.
  SyncVersionBody deletion(SyncReviewContent::deleted(), assets, cache, Appearance::light);
  EXPECT_EQ(deletion.kindSymbol(), nullptr);
}

// Images, PDFs and videos stored on this computer are previewed through the
// thumbnail cache, at most 200 high; one the cache cannot make (a damaged
// file of any kind) keeps the sentence.
TEST(SyncVersionBody, PreviewsOfStoredFilesComeFromTheThumbnailCache) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const WritingAssetStore assets(folder.path());
  const ManualClock clock{Timestamp{1000}};
  std::vector<PreviewRequest> asked;
  std::map<QString, QImage> made;
  // Records the request and answers from `made`. For an address without an entry, operator[]
  // yields a null image, which is how the video case plays a file that can't be previewed.
  WritingPreviewCache cache(clock, [&](const PreviewRequest& request) {
    asked.push_back(request);
    return fulfilled(made[request.address]);
  });
  struct Case {
    const char* name;
    BlockKind kind;
    QSize thumbnail; // empty: the cache makes none
    // The preview shrinks in proportion to a height of 200 and is never enlarged: 300x600 becomes
    // 100x200, 720x960 becomes 150x200, and 40x30 stays as it is.
    QSize shown;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"tall image", BlockKind::image, QSize(300, 600), QSize(100, 200), "Preview of file"},
      {"small image", BlockKind::image, QSize(40, 30), QSize(40, 30), "Preview of file"},
      {"pdf", BlockKind::pdf, QSize(720, 960), QSize(150, 200), "First page of file"},
      {"video", BlockKind::video, QSize(), QSize(), ""},
  };
  char digit = 'a';
  for (const Case& test : cases) {
    WritingMedia media;
    media.name = QStringLiteral("file");
    // Each case gets its own id, 64 times "a", then "b" and so on, and with it its own path.
    // Sharing one would let a case be served the thumbnail of an earlier one.
    media.assetID = QString(64, QLatin1Char(digit++));
    const std::optional<QString> path = assets.path(media);
    ASSERT_TRUE(path) << test.name;
    // The store may place a file in a subfolder, which has to exist before the file can be opened
    // for writing.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(*path).path()));
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The contents don't matter, as the function given to the cache never opens the file.
    file.write("bytes");
    file.close();
    if (!test.thumbnail.isEmpty()) {
      QImage image(test.thumbnail, QImage::Format_ARGB32);
      image.fill(Qt::blue);
      made[*path] = image;
    }
    Block block = Block::make(QStringLiteral("B"), test.kind, QString());
    block.media = media;
    SyncVersionBody body(SyncReviewContent::writing(block), assets, cache, Appearance::light);
    ASSERT_TRUE(body.preview()) << test.name;
    // Waits until nothing is running or queued. Waiting for a pixmap instead would never end for
    // the video, which gets none.
    ASSERT_TRUE(runUntil([&] { return cache.activeJobs() == 0 && cache.queuedJobs() == 0; })) << test.name;
    ASSERT_FALSE(asked.empty()) << test.name;
    EXPECT_EQ(asked.back().kind, test.kind) << test.name;
    EXPECT_EQ(asked.back().address, *path) << test.name;
    if (test.shown.isEmpty()) {
      EXPECT_TRUE(body.preview()->pixmap().isNull()) << test.name;
      EXPECT_EQ(body.preview()->text(), QStringLiteral("Preview unavailable on this computer")) << test.name;
    } else {
      EXPECT_EQ(body.preview()->pixmap().size(), test.shown) << test.name;
      EXPECT_EQ(body.preview()->accessibleName(), QString::fromLatin1(test.label)) << test.name;
    }
  }
  // One request for each body: no case was answered without asking, and none asked twice.
  EXPECT_EQ(asked.size(), cases.size());
}

} // namespace
} // namespace velmora::testing
