// Links in the editor's text: automatic links found again after every change
// and never stored, the contexts that keep text unlinked, the user's own
// underline surviving a link's removal, chip attributes kept on chips only,
// and link chips taking fetched titles in coalesced refresh passes.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/EditorLinks.h"
#include "Velmora/editor/EditorObjectPainter.h"
#include "Velmora/editor/EditorValueReading.h"
#include "Velmora/editor/EditorValues.h"
#include "Velmora/editor/LinkChipRefresh.h"
#include "Velmora/editor/MemoryEditorText.h"
#include "Velmora/links/LinkMentionCell.h"
#include "Velmora/links/LinkMetadataStore.h"

#include "core/foundation/JsonCoding.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace read = EditorValueReading;

std::optional<QString> linkAt(const EditorText& text, qsizetype at) {
  return read::string(text.attributes(at), EditorKey::link);
}

TEST(EditorLinks, TypingABareDomainAndASpaceLinksItWithoutStoringTheLink) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  live.caretAt(0);
  keyClicks(live.view(), QStringLiteral("see example.com "));
  live.settle();
  const EditorText& text = live.view()->editorText();
  EXPECT_EQ(linkAt(text, 4), QStringLiteral("http://example.com"));
  EXPECT_TRUE(read::isTrue(text.attributes(4), EditorKey::automaticLink));
  EXPECT_EQ(read::integer(text.attributes(4), EditorKey::underlineStyle), 1);
  EXPECT_EQ(linkAt(text, 2), std::nullopt);
  const Block stored = live.stored().front();
  EXPECT_EQ(stored.text, QStringLiteral("see example.com "));
  for (const TextMark& mark : stored.marks) EXPECT_FALSE(mark.link.has_value());
}

TEST(EditorLinks, LinksOnlyOutsideCodeChipsUserLinksAndUnlinkedText) {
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
    const bool automatic = read::isTrue(text.attributes(6), EditorKey::automaticLink);
    EXPECT_EQ(automatic, c.linked) << c.what;
    if (c.linked) {
      EXPECT_EQ(linkAt(text, 6), QStringLiteral("mailto:ada@example.org")) << c.what;
    }
    EXPECT_FALSE(read::isTrue(text.attributes(30), EditorKey::automaticLink)) << c.what << ": ftp stays text";
  }
}

TEST(EditorLinks, AnAddressThatStopsBeingOneLosesItsLinkButKeepsTheUsersUnderline) {
  MemoryEditorText text(AttributedText(u"example.com", {}));
  text.addAttributes({0, 3}, {{EditorKey::inlineUnderline, true}});
  EditorLinks::detect(text);
  ASSERT_TRUE(read::isTrue(text.attributes(0), EditorKey::automaticLink));
  text.replace({7, 1}, AttributedText(u"", {})); // the dot goes
  EditorLinks::detect(text);
  EXPECT_EQ(linkAt(text, 0), std::nullopt);
  EXPECT_FALSE(text.attributes(0).contains(EditorKey::automaticLink));
  EXPECT_EQ(read::integer(text.attributes(1), EditorKey::underlineStyle), 1);
  EXPECT_FALSE(text.attributes(5).contains(EditorKey::underlineStyle));
}

TEST(EditorLinks, TextTypedBesideAChipLosesTheChipsAttributes) {
  const LinkMention chip{QStringLiteral("https://example.com"), QStringLiteral("Example")};
  EditorAttributes chipAttributes{{EditorKey::linkMention, *encodeJson(chip)},
                                  {EditorKey::toolTip, chip.url},
                                  {EditorKey::underlineStyle, 1}};
  MemoryEditorText text(AttributedText(LinkMention::character() + QStringLiteral("ab"), chipAttributes));
  EditorLinks::cleanTokenAttributes(text, {0, 3});
  EXPECT_EQ(EditorLinks::mention(text, 0), chip);
  EXPECT_EQ(EditorLinks::mention(text, 1), std::nullopt);
  EXPECT_FALSE(text.attributes(2).contains(EditorKey::toolTip));
  EXPECT_FALSE(text.attributes(2).contains(EditorKey::underlineStyle));
  EXPECT_EQ(EditorLinks::mention(text, 3), std::nullopt);
  EXPECT_EQ(EditorLinks::mention(text, -1), std::nullopt);
}

TEST(LinkMentionCell, WidthCapsAndLabels) {
  const std::pair<double, double> caps[] = {{40, 60}, {1000, 330}, {600.0 / 3 - 24, 176}, {250, 250}};
  for (const auto& [available, cap] : caps) EXPECT_EQ(LinkMentionCell::widthCap(available), cap) << available;

  LinkMentionCell cell = LinkMentionCell::make({QStringLiteral("https://www.example.com/the-long_read"), std::nullopt});
  EXPECT_EQ(cell.label, QStringLiteral("the long read"));
  EXPECT_EQ(cell.domain, QStringLiteral("example.com"));
  EXPECT_TRUE(cell.refresh(nullptr, 40, false, std::nullopt));
  EXPECT_LE(cell.size().width(), 60);
  EXPECT_FALSE(cell.refresh(nullptr, 40, false, std::nullopt));
  EXPECT_TRUE(cell.refresh(nullptr, 40, false, QStringLiteral("My thought")));
  EXPECT_EQ(cell.label, QStringLiteral("My thought"));
  EXPECT_EQ(cell.domain, QStringLiteral("Velmora"));
  EXPECT_EQ(cell.accessibleLabel(), QStringLiteral("My thought · Velmora"));

  LinkMentionCell titled = LinkMentionCell::make({QStringLiteral("https://example.com"), QStringLiteral("Own title")});
  titled.refresh(nullptr, 500, false, QStringLiteral("Local"));
  EXPECT_EQ(titled.label, QStringLiteral("Own title"));
}

TEST(LinkChipRefresh, AFetchedTitleReplacesTheFallbackAndEditsCoalesceIntoOnePass) {
  guiApplication();
  ManualClock clock(Timestamp{100});
  std::vector<std::shared_ptr<QPromise<LinkMetadataEntry>>> fetches;
  LinkMetadataStore store(
      [&](const QString&) {
        auto promise = std::make_shared<QPromise<LinkMetadataEntry>>();
        promise->start();
        fetches.push_back(promise);
        return promise->future();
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
  const int afterFirst = refresh.passes();
  EXPECT_EQ(painter->linkCell(chip, false).label, QStringLiteral("a page"));
  ASSERT_EQ(fetches.size(), 1u);

  for (int i = 0; i < 10; ++i) cursor.insertText(QStringLiteral("y"));
  drainEvents();
  EXPECT_EQ(refresh.passes(), afterFirst + 1);

  fetches.front()->addResult(LinkMetadataEntry{QStringLiteral("Fetched title"), std::nullopt, clock.now()});
  fetches.front()->finish();
  drainEvents();
  EXPECT_EQ(painter->linkCell(chip, false).label, QStringLiteral("Fetched title"));
  EXPECT_EQ(fetches.size(), 1u);
}

} // namespace
} // namespace velmora::testing
