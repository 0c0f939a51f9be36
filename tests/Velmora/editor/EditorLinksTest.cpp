// Links in the editor's text: automatic links found again after every change
// and never stored, the contexts that keep text unlinked, the user's own
// underline surviving a link's removal, chip attributes kept on chips only,
// and link chips taking fetched titles in coalesced refresh passes.
#include "LiveEditorTestSupport.h"
#include "RandomChipEdits.h"

#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/chips/LinkChipRefresh.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/LinkMentionCell.h"
#include "Velmora/links/LinkMetadataStore.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/Pending.h"
#include "core/interchange/ClipboardBlocks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <random>

namespace velmora::testing {
namespace {

namespace read = EditorValueReading;

// Gives the address alone, so a user's link and an automatic one read alike here. Tests that must
// tell them apart also look at automaticLink.
std::optional<QString> linkAt(const EditorText& text, qsizetype at) {
  return read::string(text.attributes(at), EditorKey::link);
}

TEST(EditorLinks, TypingABareDomainAndASpaceLinksItWithoutStoringTheLink) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  live.caretAt(0);
  // The trailing space matters to the case: the address is finished when the text is read. "see "
  // fills offsets 0 to 3, so the address begins at 4.
  keyClicks(live.view(), QStringLiteral("see example.com "));
  live.settle();
  const EditorText& text = live.view()->editorText();
  // The text holds only the bare domain. The scheme is added to the link attribute, and the stored
  // text checked below keeps the words as typed.
  EXPECT_EQ(linkAt(text, 4), QStringLiteral("http://example.com"));
  EXPECT_TRUE(read::isTrue(text.attributes(4), EditorKey::automaticLink));
  EXPECT_EQ(read::integer(text.attributes(4), EditorKey::underlineStyle), 1);
  EXPECT_EQ(linkAt(text, 2), std::nullopt);
  const Block stored = live.stored().front();
  EXPECT_EQ(stored.text, QStringLiteral("see example.com "));
  // The same characters that read as linked in the view must have no link in the saved marks.
  // Otherwise a found link would come back from storage as if the user had made it.
  for (const TextMark& mark : stored.marks) EXPECT_FALSE(mark.link.has_value());
}

// A new list shown by patching the changed paragraphs searches those again
// and leaves the others' links as they were: the text is linked as a whole
// rendering would link it.
TEST(EditorLinks, APatchedRenderLinksWhatItWroteAndKeepsTheRest) {
  LiveEditor live({paragraph("A", "see a.com"), paragraph("B", "plain"), paragraph("C", "end")});
  live.open();
  const EditorText& text = live.view()->editorText();
  ASSERT_EQ(linkAt(text, 4), QStringLiteral("http://a.com"));
  // Lists one pair for each linked character, not one for each link, so a link that starts or ends
  // at the wrong place also shows as a difference. "see a.com" gives five pairs, at offsets 4 to
  // 8.
  const auto linksOf = [](const EditorText& shown) {
    std::vector<std::pair<qsizetype, QString>> links;
    for (qsizetype at = 0; at < shown.length(); ++at)
      if (const std::optional<QString> link = linkAt(shown, at)) links.emplace_back(at, *link);
    return links;
  };
  // Each list is rendered over the one before. The first changes B and inserts D, the second takes
  // the address out of A while B and D stay, and the third drops B and D and gives C an address.
  const std::vector<std::vector<Block>> lists{
      {paragraph("A", "see a.com"), paragraph("B", "now b.org too"), paragraph("D", "d.net"), paragraph("C", "end")},
      {paragraph("A", "no link"), paragraph("B", "now b.org too"), paragraph("D", "d.net"), paragraph("C", "end")},
      {paragraph("A", "no link"), paragraph("C", "end c.io")},
  };
  for (const std::vector<Block>& list : lists) {
    ASSERT_TRUE(live.coordinator().render(list, true));
    // The reference is built from nothing: the same blocks with the same typography context,
    // rendered into a plain memory text and searched once as a whole. The patched view has to
    // match it in both text and links.
    MemoryEditorText whole(BlockTypography::render(list, live.coordinator().typographyContext()));
    EditorLinks::detect(whole);
    EXPECT_EQ(text.string(), whole.string());
    EXPECT_EQ(linksOf(text), linksOf(whole));
    // Two texts without links would also compare equal. Each of the three lists holds at least one
    // address, so an empty result means that detection did not run.
    EXPECT_FALSE(linksOf(text).empty());
  }
}

TEST(EditorLinks, LinksOnlyOutsideCodeChipsUserLinksAndUnlinkedText) {
  // The attributes lie over the whole sample text, so each case puts both addresses in it under
  // one context. Only the mail address is expected to vary with that context.
  struct Case {
    const char* what;
    EditorAttributes attributes;
    bool linked;
  };
  const Case cases[] = {
      {"plain text", {}, true},
      {"a code block", {{EditorKey::blockKind, QStringLiteral("code")}}, false},
      {"inline code", {{EditorKey::inlineCode, true}}, false},
      {"text the user unlinked", {{EditorKey::linkDisabled, true}}, false},
      {"a user's link", {{EditorKey::link, QStringLiteral("https://elsewhere.org")}}, false},
      {"a date chip's attributes", {{EditorKey::dateMention, QByteArray("{}")}}, false},
  };
  for (const Case& c : cases) {
    MemoryEditorText text(AttributedText(u"mail ada@example.org or ftp://example.com", c.attributes));
    EditorLinks::detect(text);
    // Offset 6 is the "d" of "ada", inside the mail address at 5 to 19. The check reads
    // automaticLink and not link, because the case with a user's link has an address there whether
    // or not detection added one.
    const bool automatic = read::isTrue(text.attributes(6), EditorKey::automaticLink);
    EXPECT_EQ(automatic, c.linked) << c.what;
    if (c.linked) {
      EXPECT_EQ(linkAt(text, 6), QStringLiteral("mailto:ada@example.org")) << c.what;
    }
    // The ftp address starts at 24, so offset 30 is the first letter of its "example.com".
    // Detection must not pick that domain out of the longer address and link it by itself.
    EXPECT_FALSE(read::isTrue(text.attributes(30), EditorKey::automaticLink)) << c.what << ": ftp stays text";
  }
}

TEST(EditorLinks, AnAddressThatStopsBeingOneLosesItsLinkButKeepsTheUsersUnderline) {
  MemoryEditorText text(AttributedText(u"example.com", {}));
  // Underlines "exa" as the user's own choice. The link's underline then covers all of
  // "example.com", so the two overlap on offsets 0 to 2 only.
  text.addAttributes({0, 3}, {{EditorKey::inlineUnderline, true}});
  EditorLinks::detect(text);
  ASSERT_TRUE(read::isTrue(text.attributes(0), EditorKey::automaticLink));
  text.replace({7, 1}, AttributedText(u"", {})); // the dot goes
  // The text is now "examplecom". Searching again has to take away what the first search added as
  // well as look for new addresses.
  EditorLinks::detect(text);
  EXPECT_EQ(linkAt(text, 0), std::nullopt);
  EXPECT_FALSE(text.attributes(0).contains(EditorKey::automaticLink));
  // inlineUnderline records the user's choice and underlineStyle is what gets drawn. Offset 1 lies
  // in the user's part and stays underlined. Offset 5 was underlined only by the link, so the key
  // itself must be gone there.
  EXPECT_EQ(read::integer(text.attributes(1), EditorKey::underlineStyle), 1);
  EXPECT_FALSE(text.attributes(5).contains(EditorKey::underlineStyle));
}

// What is typed right after a link is drawn as it is saved: outside the
// link, without its underline, keeping the writer's own underline.
TEST(EditorLinks, TextTypedRightAfterALinkIsDrawnAsItIsSaved) {
  struct Case {
    const char* name;
    std::optional<bool> underline; // the writer's own, over the link
    const char* typedBefore;       // typed first, into an empty paragraph
  };
  const Case cases[] = {
      {"a stored link", std::nullopt, ""},
      {"a stored link the writer underlined", true, ""},
      {"a link just made by its Markdown", std::nullopt, "see [site](https://example.com)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first character of typedBefore picks the route. A case that types its Markdown begins
    // with an empty paragraph; the others begin with "see site" already stored and a mark over
    // offsets 4 to 7.
    Block block = paragraph("A", *c.typedBefore ? QString() : QStringLiteral("see site"));
    if (!*c.typedBefore) {
      TextMark mark;
      mark.start = 4;
      mark.length = 4;
      mark.link = QStringLiteral("https://example.com");
      mark.underline = c.underline;
      block.marks = {mark};
    }
    LiveEditor live({block});
    live.open();
    live.view()->setFocus();
    live.caretAt(0);
    keyClicks(live.view(), QString::fromUtf8(c.typedBefore));
    live.settle();
    // Right after the link: by a move of the caret, or where typing left it.
    if (!*c.typedBefore) live.caretAt(8);
    // Both routes meet here. The typed Markdown has shrunk to "see site", eight characters, which
    // leaves the caret at the same place as the explicit move does.
    ASSERT_EQ(live.coordinator().selectedRange(), (TextRange{8, 0}));
    const bool underlined = c.underline.value_or(false);
    // Read before anything is typed, so a failure tells whether the wrong format was already
    // waiting at the caret or came in with the insertion.
    const QTextCharFormat typing = live.view()->currentCharFormat();
    EXPECT_FALSE(typing.isAnchor());
    EXPECT_EQ(typing.fontUnderline(), underlined) << "the typing attributes";

    keyClicks(live.view(), "s");
    live.settle();
    const DocumentEditorText& text = live.view()->editorText();
    ASSERT_EQ(text.string(), QStringLiteral("see sites"));
    QTextCursor drawn(live.view()->document());
    // QTextCursor::charFormat describes the character before the cursor. To read the "s" at offset
    // 8, the cursor has to stand at the document position for offset 9.
    drawn.setPosition(text.documentPosition(9)); // just after the typed "s"
    EXPECT_FALSE(drawn.charFormat().isAnchor());
    EXPECT_EQ(drawn.charFormat().fontUnderline(), underlined) << "as drawn";
    EXPECT_EQ(linkAt(text, 8), std::nullopt);

    const Block stored = live.stored().front();
    EXPECT_EQ(stored.text, QStringLiteral("see sites"));
    bool savedUnderline = false;
    for (const TextMark& mark : stored.marks) {
      // Mark ranges are half open. The original link over 4 to 7 has 4 + 4 = 8 and so does not
      // cover the typed letter; a link mark that had grown by one would.
      if (mark.start <= 8 && 8 < mark.start + mark.length) {
        EXPECT_FALSE(mark.link) << "the typed letter is saved outside the link";
        // More than one mark may cover the letter, so the underline counts if any of them carries
        // it. With no covering mark the result stays false, as the cases without an underline
        // expect.
        savedUnderline = savedUnderline || mark.underline.value_or(false);
      }
    }
    EXPECT_EQ(savedUnderline, underlined) << "as saved";
  }
}

TEST(EditorLinks, TextTypedBesideAChipLosesTheChipsAttributes) {
  const LinkMention chip{QStringLiteral("https://example.com"), QStringLiteral("Example")};
  // Spreads the chip's attributes over the chip character and the two letters after it, the state
  // in which typed text has taken on its neighbour's attributes. The mention is kept as encoded
  // JSON, the tooltip as the bare address.
  EditorAttributes chipAttributes{
      {EditorKey::linkMention, *encodeJson(chip)}, {EditorKey::toolTip, chip.url}, {EditorKey::underlineStyle, 1}};
  MemoryEditorText text(AttributedText(LinkMention::character() + QStringLiteral("ab"), chipAttributes));
  // The range takes in the chip character as well, so the call has to tell by the character itself
  // which attributes may stay: offset 0 keeps its mention, offsets 1 and 2 lose theirs.
  EditorLinks::cleanTokenAttributes(text, {0, 3});
  EXPECT_EQ(EditorLinks::mention(text, 0), chip);
  EXPECT_EQ(EditorLinks::mention(text, 1), std::nullopt);
  EXPECT_FALSE(text.attributes(2).contains(EditorKey::toolTip));
  EXPECT_FALSE(text.attributes(2).contains(EditorKey::underlineStyle));
  // Offset 3 is just past the end and -1 is before the start. Both must answer that there is no
  // chip, so callers may ask about the neighbours of a caret at either edge.
  EXPECT_EQ(EditorLinks::mention(text, 3), std::nullopt);
  EXPECT_EQ(EditorLinks::mention(text, -1), std::nullopt);
}

TEST(LinkMentionCell, WidthCapsAndLabels) {
  // The room is held between 60 and 330: 40 is raised to 60, 1000 is cut to 330, and values
  // between pass unchanged. The third pair is a third of 600 less 24, which is 176.
  const std::pair<double, double> caps[] = {{40, 60}, {1000, 330}, {600.0 / 3 - 24, 176}, {250, 250}};
  for (const auto& [available, cap] : caps) EXPECT_EQ(LinkMentionCell::widthCap(available), cap) << available;

  LinkMentionCell cell = LinkMentionCell::make({QStringLiteral("https://www.example.com/the-long_read"), std::nullopt});
  EXPECT_EQ(cell.label, QStringLiteral("the long read"));
  EXPECT_EQ(cell.domain, QStringLiteral("example.com"));
  // refresh reports whether the cell changed. The first call sets the width, the same call again
  // changes nothing and returns false, and a local title then changes the label and returns true.
  EXPECT_TRUE(cell.refresh(nullptr, 40, false, std::nullopt));
  EXPECT_LE(cell.size().width(), 60);
  EXPECT_FALSE(cell.refresh(nullptr, 40, false, std::nullopt));
  EXPECT_TRUE(cell.refresh(nullptr, 40, false, QStringLiteral("My thought")));
  EXPECT_EQ(cell.label, QStringLiteral("My thought"));
  EXPECT_EQ(cell.domain, QStringLiteral("Velmora"));
  EXPECT_EQ(cell.accessibleLabel(), QStringLiteral("My thought · Velmora"));

  // A title stored with the chip ranks above the local one, so "Local" is passed in but must not
  // show.
  LinkMentionCell titled = LinkMentionCell::make({QStringLiteral("https://example.com"), QStringLiteral("Own title")});
  titled.refresh(nullptr, 500, false, QStringLiteral("Local"));
  EXPECT_EQ(titled.label, QStringLiteral("Own title"));
}

// The chips a refresher follows through edits are the ones a reading of the
// whole text finds, with the cells that reading stores: after random edits
// (text typed and deleted anywhere, chips put in and deleted, paragraphs
// split, ticked and unticked) and titles of linked writing changing in the
// library, a new refresher's whole pass stores every cell as it already is.
TEST(LinkChipRefresh, FollowedChipsAreTheOnesAWholeReadingFinds) {
  guiApplication();
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1. n must be above zero, since it is the divisor; the rename
    // step below checks that titles is not empty before it picks one.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    QTextDocument document;
    EditorObjectPainter::install(&document);
    EditorObjectPainter* painter = EditorObjectPainter::of(&document);
    // Stands in for the library. The lookup captures it by reference, so the followed refresher
    // and each new one read the same current titles, renames included.
    QHash<QString, QString> titles;
    const LinkChipRefresh::LocalTitle localTitle = [&](const QString& url) -> std::optional<QString> {
      if (const auto title = titles.constFind(url); title != titles.constEnd()) return *title;
      return std::nullopt;
    };
    int made = 0;
    const auto chipFormat = [&] {
      // Every chip its own address: a cell is kept per address.
      const int n = made++;
      EditorObject object;
      object.kind = EditorObject::Kind::linkChip;
      object.link = LinkMention{n % 2 ? QStringLiteral("velmora://thought/T%1").arg(n)
                                      : QStringLiteral("https://example.com/page-%1").arg(n),
                                std::nullopt};
      if (n % 2) titles.insert(object.link->url, QStringLiteral("Thought %1").arg(n));
      QTextCharFormat format;
      format.setObjectType(kEditorObjectType);
      format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
      return format;
    };
    QTextCursor cursor(&document);
    for (int i = 0; i < 6; ++i) {
      cursor.insertText(QStringLiteral("words "));
      cursor.insertText(QString(QChar(0xFFFC)), chipFormat());
      cursor.insertText(QStringLiteral(" more"));
      if (i < 5) cursor.insertBlock();
    }
    // Created once the document is filled and kept through all forty steps, so what it knows of
    // later chips comes from following edits. It has no metadata store, which leaves local and
    // fallback titles as the sources.
    LinkChipRefresh followed(&document, nullptr, [] { return 600.0; }, localTitle, {});
    drainEvents();
    std::int64_t revision = 0;
    // Reads what the painter holds for each chip in document order, without refreshing anything.
    // Width cap and completed state are taken too, so a cell with the right words but an outdated
    // layout still differs.
    const auto cells = [&] {
      std::vector<std::tuple<int, QString, QString, double, bool>> found;
      for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
          const QVariant value = fragment.fragment().charFormat().property(static_cast<int>(EditorKey::attachment));
          // Ordinary text has no attachment of this type and is skipped. The link can be read
          // without a check below because every object put into this document is a link chip with
          // its mention set.
          if (value.metaType() != QMetaType::fromType<EditorObject>()) continue;
          const LinkMention& mention = *value.value<EditorObject>().link;
          const LinkMentionCell cell = painter->linkCell(mention, false);
          found.emplace_back(fragment.fragment().position(), cell.label, cell.domain, cell.maxWidth, cell.completed);
        }
      return found;
    };
    for (int step = 0; step < 40; ++step) {
      randomChipEdit(cursor, pick, chipFormat, [&] {
        if (!titles.isEmpty()) {
          // Lengthens a title that chips may be showing. The document itself does not change, so
          // the refresher learns of it only through libraryChanged, with a higher revision each
          // time.
          const QString url = titles.keys()[pick(static_cast<int>(titles.size()))];
          titles.insert(url, titles.value(url) + QStringLiteral(" renamed"));
          followed.libraryChanged(++revision);
        }
      });
      // Passes run from the event loop. Without this the cells would be read before the followed
      // refresher had dealt with the step.
      drainEvents();
      // Has to be read before the whole pass below, which writes into the same painter. Afterwards
      // a stale cell would already be corrected and the comparison would show nothing.
      const auto kept = cells();
      {
        // Lives only inside these braces, so it is gone before the next edit and cannot do the
        // followed refresher's work in later steps.
        LinkChipRefresh whole(&document, nullptr, [] { return 600.0; }, localTitle, {});
        whole.refresh();
      }
      ASSERT_EQ(kept, cells()) << "seed " << seed << ", step " << step;
    }
  }
}

TEST(LinkChipRefresh, AFetchedTitleReplacesTheFallbackAndEditsCoalesceIntoOnePass) {
  guiApplication();
  ManualClock clock(Timestamp{100});
  // Keeps each promise the store asks for. The test thus decides when an answer arrives, and the
  // length of the list tells how many fetches were started.
  std::vector<std::shared_ptr<Promise<LinkMetadataEntry>>> fetches;
  LinkMetadataStore store(
      [&](const QString&) {
        auto promise = std::make_shared<Promise<LinkMetadataEntry>>();
        fetches.push_back(promise);
        return promise->pending();
      },
      clock);
  LiveEditor live({Block::make(QStringLiteral("A"), BlockKind::paragraph, QStringLiteral("x"))});
  live.open();
  // The editor's own refresher has no store; this test's stands alone.
  delete live.view()->findChild<LinkChipRefresh*>();
  QTextDocument* document = live.view()->document();
  EditorObjectPainter* painter = EditorObjectPainter::of(document);
  ASSERT_NE(painter, nullptr);
  const LinkMention chip{QStringLiteral("https://example.com/a-page"), std::nullopt};
  EditorObject object;
  object.kind = EditorObject::Kind::linkChip;
  object.link = chip;
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setObjectType(QTextFormat::UserObject + 1);
  format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
  cursor.insertText(QString(QChar(0xFFFC)), format);

  LinkChipRefresh refresh(document, &store, [] { return 600.0; }, {}, {});
  drainEvents();
  // The count is taken as a base, so the later check measures only the passes that the edits
  // cause, however many the start needed.
  const int afterFirst = refresh.passes();
  // The fetch is still open, so the chip shows the title made from its address: "a-page" becomes
  // "a page".
  EXPECT_EQ(painter->linkCell(chip, false).label, QStringLiteral("a page"));
  ASSERT_EQ(fetches.size(), 1u);

  // Ten separate changes reach the document before the event loop runs again. They must add one
  // pass, not ten.
  for (int i = 0; i < 10; ++i) cursor.insertText(QStringLiteral("y"));
  drainEvents();
  EXPECT_EQ(refresh.passes(), afterFirst + 1);

  // The answer comes with no edit to the document, so the new label shows that the refresher also
  // listens to the store. The fetch count stays at one: the pass that shows the title must not ask
  // for it again.
  fetches.front()->fulfil(LinkMetadataEntry{QStringLiteral("Fetched title"), std::nullopt, clock.now()});
  drainEvents();
  EXPECT_EQ(painter->linkCell(chip, false).label, QStringLiteral("Fetched title"));
  EXPECT_EQ(fetches.size(), 1u);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST(EditorLinkEditing, ARemovedChipLeavesItsTitleNeverItsDecoration) {
  const QString thought = QStringLiteral("velmora://thought/11111111-1111-4111-8111-111111111111");
  // Answers as the chip displays it, decoration included: the "1111" address gets a title with the
  // Trash mark, the "2222" address the words for a thought that cannot be found. Other addresses
  // get nothing and go on to the fetched lookup.
  const EditorLinkEditing::TitleLookup local = [](const QString& url) -> std::optional<QString> {
    if (url.endsWith(u"1111")) return QStringLiteral("Garden plans · in Trash");
    if (url.endsWith(u"2222")) return QStringLiteral("Unavailable thought");
    return std::nullopt;
  };
  const EditorLinkEditing::TitleLookup fetched = [](const QString& url) -> std::optional<QString> {
    if (url == u"https://example.com/fetched") return QStringLiteral("Fetched page");
    return std::nullopt;
  };
  struct Case {
    LinkMention chip;
    QString text;
  };
  // The rows follow the order of preference: the chip's own title even when a fetched one exists,
  // then the local title with " · in Trash" cut off, then the fetched title, then the fallback.
  // The "Unavailable thought" row must come out as the fallback, as if the local lookup had found
  // nothing.
  const Case cases[] = {
      {{QStringLiteral("https://example.com/fetched"), QStringLiteral("Own title")}, QStringLiteral("Own title")},
      {{thought, std::nullopt}, QStringLiteral("Garden plans")},
      {{QStringLiteral("velmora://thought/22222222-2222-4222-8222-222222222222"), std::nullopt},
       LinkMention{QStringLiteral("velmora://thought/22222222-2222-4222-8222-222222222222"), std::nullopt}
           .fallbackTitle()},
      {{QStringLiteral("https://example.com/fetched"), std::nullopt}, QStringLiteral("Fetched page")},
      {{QStringLiteral("https://example.com/never-fetched"), std::nullopt}, QStringLiteral("never fetched")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditorLinkEditing::removedChipText(c.chip, local, fetched), c.text) << c.chip.url.toStdString();
}

TEST(EditorLinkEditing, TwoLinksBecomeChipsInOneStepAndChipsComeBackAsText) {
  LiveEditor live({paragraph("A", "see example.com and more")});
  live.open();
  BlockTextView& view = *live.view();
  // A user's link on "more" and the automatic one on the bare address.
  EditorLinkEditing::applyTextLink(view, QStringLiteral("https://example.org/more"), {20, 4});
  live.settle();
  // Counted after the link above has settled, so that its own step is not part of the sum. Turning
  // both links into chips must then add exactly one step to undo.
  const std::size_t before = live.steps();
  live.coordinator().setSelectedRange({0, view.editorText().length()});
  EditorLinkEditing::showTitles(view, {0, view.editorText().length()}, std::nullopt);
  live.settle();
  EXPECT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, QStringLiteral("Show link titles"));
  const EditorText& text = view.editorText();
  // Each link shrinks to one character, which puts the chips at offsets 4 and 10 in a text of
  // length 11.
  EXPECT_EQ(text.string(),
            QStringLiteral("see ") + LinkMention::character() + QStringLiteral(" and ") + LinkMention::character());
  // The first link's text was only its address, so its chip has no title of its own. The second
  // covered the word "more", which becomes the chip's title and so can come back when the chip is
  // removed.
  EXPECT_EQ(EditorLinks::mention(text, 4), (LinkMention{QStringLiteral("http://example.com"), std::nullopt}));
  EXPECT_EQ(EditorLinks::mention(text, 10),
            (LinkMention{QStringLiteral("https://example.org/more"), QStringLiteral("more")}));
  EXPECT_EQ(view.selectedTextRange(), (TextRange{11, 0}));

  // Works on the later chip first, so the one at offset 4 has not moved when it is removed next.
  // With false the chip leaves its title as text.
  EditorLinkEditing::removeLink(view, {10, 1}, false);
  live.settle();
  EXPECT_EQ(live.newestStep().label, QStringLiteral("Remove link"));
  EXPECT_TRUE(view.editorText().string().endsWith(u"and more"));
  // "more" is back at offsets 10 to 13. The mark on it tells detection to leave these words alone.
  EXPECT_TRUE(read::isTrue(view.editorText().attributes(12), EditorKey::linkDisabled));

  // With true the chip turns into its address instead of its title, and the address stays a link
  // with its underline. Offset 6 lies inside the address, which starts at 4.
  EditorLinkEditing::removeLink(view, {4, 1}, true);
  live.settle();
  EXPECT_EQ(live.newestStep().label, QStringLiteral("Show URL"));
  EXPECT_TRUE(view.editorText().string().startsWith(u"see http://example.com and"));
  EXPECT_EQ(linkAt(view.editorText(), 6), QStringLiteral("http://example.com"));
  EXPECT_EQ(read::integer(view.editorText().attributes(6), EditorKey::underlineStyle), 1);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

// Chips copied for other programs carry the words they stand for: their own
// title, a linked thought's title without the Trash mark, the fallback title
// for a thought that is gone, a fetched page title; never "Unavailable
// thought" or " · in Trash".
TEST(EditorLinkCopy, CopiedChipsCarryTheirTitlesNeverTheirDecoration) {
  const QString trashedID = QStringLiteral("22222222-2222-4222-8222-222222222222");
  const QString missing = QStringLiteral("velmora://thought/66666666-6666-4666-8666-666666666666");
  const QString trashed = QStringLiteral("velmora://thought/") + trashedID;
  LiveEditor live({paragraph("A", "1 2 3 4")});
  // The trashed thought has to be in the library before the editor opens. The address in missing
  // gets no thought at all, which gives one chip of each kind: trashed and gone.
  Archive archive = live.store->archive();
  Thought gone;
  gone.id = trashedID;
  gone.title = QStringLiteral("Old notes");
  gone.titleIsUserChosen = true;
  gone.trashed = Timestamp{5};
  archive.collection.thoughts.set(trashedID, gone);
  live.store->setArchive(archive);
  live.open();
  BlockTextView& view = *live.view();
  const LinkMention own{QStringLiteral("https://example.com/x"), QStringLiteral("Own title")};
  const LinkMention web{QStringLiteral("https://example.com/the-long_read"), std::nullopt};
  // From the back, so earlier positions hold.
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {6, 1}, web));
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {4, 1}, {missing, std::nullopt}));
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {2, 1}, {trashed, std::nullopt}));
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {0, 1}, own));
  live.settle();
  const QString fallback = LinkMention{missing, std::nullopt}.fallbackTitle();

  live.coordinator().setSelectedRange({0, view.editorText().length()});
  live.view()->perform(EditorCommand::copy);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_TRUE(copied);
  // Plain text carries each chip's address, whatever title it has. The titles belong to the rich
  // flavours checked below.
  EXPECT_EQ(copied->text(), QStringLiteral("https://example.com/x ") + trashed + u' ' + missing +
                                QStringLiteral(" https://example.com/the-long_read"));
  const QString html = copied->html();
  for (const QString& words :
       {QStringLiteral("Own title"), QStringLiteral("Old notes"), fallback, QStringLiteral("the long read")})
    EXPECT_TRUE(html.contains(words)) << words.toStdString() << " in " << html.toStdString();
  const QString rtf = QString::fromUtf8(copied->data(QStringLiteral("text/rtf")));
  // Both rich flavours are searched for the words a chip may show on screen but must not hand to
  // another program.
  for (const QString& flavour : {html, rtf}) {
    EXPECT_FALSE(flavour.contains(QStringLiteral("in Trash"))) << flavour.toStdString();
    EXPECT_FALSE(flavour.contains(QStringLiteral("Unavailable thought"))) << flavour.toStdString();
  }
  EXPECT_TRUE(rtf.contains(QStringLiteral("Old notes"))) << rtf.toStdString();
  // Our own blocks keep the chips untitled, to follow their pages.
  const std::optional<std::vector<Block>> ownBlocks = ClipboardBlocks::decode(copied->data(ClipboardBlocks::kMimeType));
  ASSERT_TRUE(ownBlocks);
  // Only the chip with its own title may carry one here. A title looked up for copying must stay
  // out of these blocks, or a pasted chip would be fixed to the words of that moment.
  for (const TextMark& mark : ownBlocks->front().marks) {
    if (mark.linkMention && mark.linkMention->url != own.url) {
      EXPECT_FALSE(mark.linkMention->title) << mark.start;
    }
  }
}

TEST(EditorLinkCopy, FetchedTitlesAndEqualChipsSideBySide) {
  const LinkMention web{QStringLiteral("https://example.com/page"), std::nullopt};
  // Uses the same rule as removing a chip, with no local lookup, so a fetched title is the best
  // this mention can get.
  const EditorClipboard::ChipTitle titles = [](const LinkMention& mention) {
    return EditorLinkEditing::removedChipText(mention, {}, [](const QString& url) -> std::optional<QString> {
      if (url == u"https://example.com/page") return QStringLiteral("Fetched page");
      return std::nullopt;
    });
  };
  const EditorAttributes chip{{EditorKey::linkMention, *encodeJson(web)}, {EditorKey::toolTip, web.url}};
  AttributedText fragment(u"see ", {});
  // Two equal chips next to each other share the same attributes and can look like one run. Each
  // character still has to give its own address and title, hence the doubled words expected below.
  fragment.append(LinkMention::character() + LinkMention::character(), chip);
  const EditorClipboard::ExternalText external = EditorClipboard::externalCopy(fragment, titles);
  EXPECT_EQ(external.plain,
            QStringLiteral("see https://example.com/page") + QStringLiteral("https://example.com/page"));
  EXPECT_EQ(external.rich.string(), QStringLiteral("see Fetched pageFetched page"));
  // Offset 4 is the first letter of the title that replaced the first chip. Outside the editor it
  // is an ordinary link to the page, with the mention attribute removed.
  EXPECT_EQ(read::string(external.rich.attributesAt(4), EditorKey::link), web.url);
  EXPECT_FALSE(external.rich.attributesAt(4).contains(EditorKey::linkMention));
  // Without titles: the fallback title.
  EXPECT_EQ(EditorClipboard::externalCopy(fragment).rich.string(), QStringLiteral("see pagepage"));

  TextMark mark;
  mark.start = 0;
  mark.length = 1;
  mark.linkMention = web;
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0,
                            {{LinkMention::character()}}, std::vector<std::vector<std::vector<TextMark>>>{{{mark}}});
  Block line = Block::make(QStringLiteral("P"), BlockKind::paragraph, LinkMention::character(), {mark});
  // Chips in a table sit in the cell marks, by row, column and mark, and those in a paragraph in
  // the block's own marks. Both places have to be filled.
  const std::vector<Block> titled = EditorClipboard::withChipTitles({table, line}, titles);
  EXPECT_EQ((*titled[0].cellMarks)[0][0][0].linkMention->title, QStringLiteral("Fetched page"));
  EXPECT_EQ(titled[1].marks[0].linkMention->title, QStringLiteral("Fetched page"));
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

// A chip is as wide as its place allows: a column's share in a table of two
// or more columns, the writing width less the indent elsewhere, always
// between 60 and 330 points.
TEST(LinkChipWidth, AChipInATableColumnIsCappedToItsShare) {
  // The title is long on purpose: the chip's natural width then exceeds every cap, and the
  // measured width is the cap itself.
  const LinkMention chip{QStringLiteral("https://example.com/x"),
                         QStringLiteral("A very long title that would run far past any column of a table")};
  TextMark mark;
  mark.start = 0;
  mark.length = 1;
  mark.linkMention = chip;
  const QString c = LinkMention::character();
  using Cells = std::vector<std::vector<QString>>;
  using CellMarks = std::vector<std::vector<std::vector<TextMark>>>;
  struct Case {
    const char* what;
    Block block;
    int columns; // 0: not in a table
  };
  const Case cases[] = {
      {"a paragraph", Block::make(QStringLiteral("P"), BlockKind::paragraph, c, {mark}), 0},
      {"three columns",
       Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0, Cells{{c, "b", "c"}},
                   CellMarks{{{mark}, {}, {}}}),
       3},
      {"one column",
       Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0, Cells{{c}}, CellMarks{{{mark}}}), 1},
  };
  for (const Case& test : cases) {
    LiveEditor live({test.block, paragraph("Z", "")});
    live.open();
    live.settle();
    const BlockTextView& view = *live.view();
    const qsizetype at = view.editorText().string().indexOf(c);
    ASSERT_GE(at, 0) << test.what;
    const int position = view.editorText().documentPosition(at);
    QTextCursor cursor(view.document());
    // One past the chip, because charFormat reads the character before the cursor. That format
    // carries the object the painter has to measure.
    cursor.setPosition(position + 1);
    EditorObjectPainter* painter = EditorObjectPainter::of(view.document());
    const double width = view.writingWidth();
    // Two or more columns share the width, less 24 for each. A single column counts as ordinary
    // text, less 10. At a width of 600, three columns leave 176, which is used as it is, while a
    // paragraph has room for 590 and its chip stops at 330.
    const double room = test.columns >= 2 ? width / test.columns - 24 : width - 10;
    // Checks the room before the limits are applied, and the measured size after them. A wrong
    // share in a wide view would otherwise be hidden by the cap of 330.
    EXPECT_DOUBLE_EQ(EditorObjectPainter::chipRoom(view.document(), position, width), room) << test.what;
    const QSizeF size = painter->intrinsicSize(view.document(), position, cursor.charFormat());
    EXPECT_DOUBLE_EQ(size.width(), LinkMentionCell::widthCap(room)) << test.what;
  }
}

} // namespace
} // namespace velmora::testing
