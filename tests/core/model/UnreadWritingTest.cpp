#include "core/model/UnreadWriting.h"

#include "core/model/BlockKind.h"
#include "core/model/ContentReplacement.h"
#include "core/model/LinkMention.h"
#include "core/model/ReadableText.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

Block paragraph(const QString& text) {
  Block block = newEmptyParagraph();
  block.text = text;
  return block;
}

Block linkingTo(const ContentRef& thought) {
  Block block = paragraph(QStringLiteral("See ") + LinkMention::character());
  TextMark chip;
  chip.start = 4;
  chip.length = 1;
  chip.linkMention = LinkMention{QStringLiteral("velmora://thought/") + thought.rawID, std::nullopt};
  block.marks.push_back(chip);
  return block;
}

// What the library shows of its thoughts from outside them: names, titles,
// and their blocks read with live link labels.
struct Shown {
  std::vector<QString> names;
  std::vector<QString> blocks;
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shownOutside(const Collection& library, const QString& thoughtID, bool withItsName) {
  Shown shown;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    const ContentRef ref = ContentRef::thought(id);
    if (id != thoughtID || withItsName) {
      shown.names.push_back(displayName(library, ref));
      shown.names.push_back(generatedTitle(library, ref).value_or(QStringLiteral("-")));
    }
    if (id == thoughtID) return;
    for (const QString& blockID : thought.blocks)
      if (const Block* block = library.blocks.find(blockID)) shown.blocks.push_back(plainText(library, *block));
  });
  return shown;
}

// After every step of random changes (typing at the start or the end of
// the thought's blocks, in the thoughts that link to it or that it links
// to, its title blanked or restored or made the user's, blocks trashed,
// gone or moved to another thought), a change judged unread left every
// name, title and link label read from outside the thought as it was (its
// own name too when titles read its writing), and some changes are judged
// unread.
TEST(UnreadWritingTest, AChangeJudgedUnreadChangesNothingShownOutsideTheThought) {
  int unread[2] = {0, 0};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Collection library;
    std::vector<Block> own;
    for (int i = 0; i < 6; ++i) own.push_back(paragraph(QStringLiteral("own %1 ").arg(i) + QString(20, u'w')));
    const ContentRef thought = addThought(library, QStringLiteral("Target"), own, Timestamp{1});
    const ContentRef quiet = addThought(library, QString(), {paragraph(QStringLiteral("quiet"))}, Timestamp{1});
    // The thought links to an untitled one, whose label reads its writing.
    Block link = linkingTo(quiet);
    link.id = library.thoughts.find(thought.rawID)->blocks[1];
    library.blocks.set(link.id, link);
    const ContentRef linking = addThought(library, QString(), {linkingTo(thought), paragraph("plain")}, Timestamp{1});
    const auto randomIn = [&](const ContentRef& ref) {
      const std::vector<QString>& ids = library.thoughts.find(ref.rawID)->blocks;
      return ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
    };
    for (int step = 0; step < 60; ++step) {
      const Collection before = library;
      Thought target = *library.thoughts.find(thought.rawID);
      switch (pick(9)) {
      case 0:
      case 1:
      case 2: {
        const ContentRef where = pick(4) == 0 ? (pick(2) ? linking : quiet) : thought;
        if (const Block* stored = library.blocks.find(randomIn(where))) {
          Block typed = *stored;
          if (pick(2))
            typed.text.prepend(u'z');
          else
            typed.text.append(QStringLiteral(" y"));
          library.blocks.set(typed.id, typed);
        }
        break;
      }
      case 3:
        target.title = target.title.isEmpty() ? QStringLiteral("Target") : QString();
        library.thoughts.set(target.id, target);
        break;
      case 4:
        target.titleIsUserChosen = !target.titleIsUserChosen.value_or(false);
        library.thoughts.set(target.id, target);
        break;
      case 5: {
        const QString id = randomIn(thought);
        if (!library.trashBlocks.remove(id)) library.trashBlocks.set(id, Timestamp{2});
        break;
      }
      case 6: {
        const QString id = randomIn(thought);
        if (!library.blocks.remove(id)) library.blocks.set(id, paragraph(QStringLiteral("back")));
        break;
      }
      case 7: {
        if (target.blocks.size() < 2) break;
        Thought other = *library.thoughts.find(linking.rawID);
        const auto moved = target.blocks.begin() + pick(static_cast<int>(target.blocks.size()));
        other.blocks.push_back(*moved);
        target.blocks.erase(moved);
        library.thoughts.set(target.id, target);
        library.thoughts.set(other.id, other);
        break;
      }
      default:
        target.opened = Timestamp{target.opened.seconds + 1};
        library.thoughts.set(target.id, target);
        break;
      }
      for (const WritingReaders readers : {WritingReaders::linkLabels, WritingReaders::titles}) {
        if (!onlyUnreadWritingChanged(before, library, thought.rawID, readers)) continue;
        const bool titles = readers == WritingReaders::titles;
        ++unread[titles];
        ASSERT_EQ(shownOutside(library, thought.rawID, titles), shownOutside(before, thought.rawID, titles))
            << "seed " << seed << ", step " << step << (titles ? ", titles" : ", link labels");
      }
    }
  }
  EXPECT_GT(unread[0], 100);
  EXPECT_GT(unread[1], 100);
}

} // namespace
} // namespace velmora
