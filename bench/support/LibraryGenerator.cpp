/*
 * Builds a whole library from a shape and its seed, with every date an offset from one fixed
 * moment. One Builder makes the thoughts first, gathering blocks, locations, trash dates and
 * written references on the way, then turns those references into connections and finally lays out
 * workspaces. IDs are computed from counters, so later steps and callers can name a record without
 * looking it up. The choices come from one random stream in a fixed order, so adding, dropping or
 * moving a single pick changes what is drawn after it.
 */
#include "bench/support/LibraryGenerator.h"

#include "core/foundation/TextOrder.h"
#include "core/model/Connection.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <random>

namespace velmora {

namespace {

constexpr double kEpoch = 700000000.0; // a fixed "now" so the library never depends on the clock

// The last group holds n and the fourth holds the prefix, and these two keep IDs apart; the mixed
// bits only vary the leading digits. The fixed 4 and 8 sit where a random UUID has its version and
// variant. 'T' with 1 gives CA3779B9-7F4A-4001-8054-000000000001.
QString idFrom(char prefix, std::uint64_t n) {
  // Upper-case UUID text derived from a counter: unique per prefix and stable.
  const std::uint64_t mixed = (n * 0x9E3779B97F4A7C15ULL) ^ (static_cast<std::uint64_t>(prefix) << 56);
  return QStringLiteral("%1-%2-4%3-8%4-%5")
      .arg(static_cast<quint32>(mixed >> 32), 8, 16, QLatin1Char('0'))
      .arg(static_cast<quint32>((mixed >> 16) & 0xFFFF), 4, 16, QLatin1Char('0'))
      .arg(static_cast<quint32>(n & 0xFFF), 3, 16, QLatin1Char('0'))
      .arg(static_cast<quint32>(prefix) & 0xFFF, 3, 16, QLatin1Char('0'))
      .arg(static_cast<qulonglong>(n), 12, 16, QLatin1Char('0'))
      .toUpper();
}

const std::array<const char*, 24> kWords = {"river",   "quiet",  "notes",   "garden", "map",     "signal",
                                            "café",    "naïve",  "thought", "window", "morning", "ledger",
                                            "orbit",   "paper",  "lantern", "harbor", "draft",   "idea",
                                            "échelle", "Straße", "north",   "plan",   "meeting", "link"};

class Builder {
public:
  explicit Builder(const LibraryShape& shape) : shape_(shape), random_(shape.seed) {}

  // Runs once per Builder, as it moves the record builders out. Workspaces draw last from the
  // random stream, so changing how many there are, or their cards, leaves thoughts, blocks and
  // connections as they were.
  Collection build() {
    makeThoughts();
    makeWorkspaces();
    Collection library;
    library.thoughts = std::move(thoughts_).build();
    library.blocks = std::move(blocks_).build();
    library.connections = std::move(connections_).build();
    library.workspaces = std::move(workspaces_).build();
    library.trashBlocks = std::move(trash_).build();
    library.blockLocations = std::move(locations_).build();
    return library;
  }

private:
  // Gives 0 to below - 1 and takes one number from the stream even when below is 0 or less and the
  // result can only be 0. The plain remainder gives the same picks with every standard library,
  // which std::uniform_int_distribution does not promise.
  int pick(int below) { return static_cast<int>(random_() % static_cast<std::uint64_t>(std::max(below, 1))); }

  // Needs at least one word, since the capital is written to text[0]. The shortest word has three
  // letters, which the fixed mark lengths in writeProse rely on.
  QString sentence(int words) {
    QStringList parts;
    for (int i = 0; i < words; ++i) parts << QString::fromUtf8(kWords[static_cast<std::size_t>(pick(kWords.size()))]);
    QString text = parts.join(u' ');
    text[0] = text[0].toUpper();
    return text;
  }

  // The first thought takes its fixed share, capped at the total; the others split the rest
  // evenly, the earliest taking one more until the remainder is used up. With 2000 blocks, 200
  // thoughts and 1000 for the first, 1000 are left for 199: thoughts 1 to 5 get 6 and the other
  // 194 get 5.
  int blocksOf(int thought) const {
    if (thought == 0) return std::min(shape_.firstThoughtBlocks, shape_.blocks);
    const int rest = shape_.blocks - std::min(shape_.firstThoughtBlocks, shape_.blocks);
    const int others = std::max(shape_.thoughts - 1, 1);
    return rest / others + (thought - 1 < rest % others ? 1 : 0);
  }

  BlockKind kindFor(std::uint64_t n) {
    // Mostly prose and lists, with every other kind present throughout.
    static constexpr std::array<BlockKind, 40> kCycle = {
        BlockKind::paragraph, BlockKind::paragraph, BlockKind::paragraph, BlockKind::paragraph, BlockKind::heading1,
        BlockKind::paragraph, BlockKind::bullet,    BlockKind::bullet,    BlockKind::todo,      BlockKind::todo,
        BlockKind::paragraph, BlockKind::numbered,  BlockKind::numbered,  BlockKind::heading2,  BlockKind::paragraph,
        BlockKind::quote,     BlockKind::paragraph, BlockKind::toggle,    BlockKind::bullet,    BlockKind::code,
        BlockKind::paragraph, BlockKind::heading3,  BlockKind::paragraph, BlockKind::callout,   BlockKind::todo,
        BlockKind::divider,   BlockKind::paragraph, BlockKind::table,     BlockKind::paragraph, BlockKind::image,
        BlockKind::paragraph, BlockKind::bullet,    BlockKind::video,     BlockKind::audio,     BlockKind::file,
        BlockKind::pdf,       BlockKind::bookmark,  BlockKind::equation,  BlockKind::contents,  BlockKind::paragraph};
    return kCycle[n % kCycle.size()];
  }

  Block makeBlock(std::uint64_t n, int thought, std::int64_t& indent) {
    Block block;
    block.id = idFrom('B', n);
    // The shift of 0 to 2 slots breaks up the strict cycle of 40: block 38 lands on contents, on
    // the paragraph in slot 39, or wraps round to the paragraph in slot 0.
    block.kind = kindFor(n + static_cast<std::uint64_t>(pick(3)));
    switch (block.kind) {
    case BlockKind::bullet:
    case BlockKind::numbered:
    case BlockKind::todo:
    // The indent carries over from the block before, so a list item is at most one level deeper
    // than its predecessor and never beyond 3. Other kinds mostly drop back to 0, which starts the
    // next list at the margin again.
    case BlockKind::toggle: indent = std::min<std::int64_t>(indent + (pick(3) == 0 ? 1 : 0), 3); break;
    default: indent = pick(4) == 0 ? indent : 0;
    }
    block.indent = indent;

    switch (block.kind) {
    case BlockKind::divider:
    case BlockKind::contents: break;
    case BlockKind::table:
      // Braced lists are evaluated from left to right, so the cells draw their words in a fixed
      // order; as plain function arguments they could be drawn in any order.
      block.cells = {{sentence(1), sentence(1), sentence(1)},
                     {sentence(2), sentence(1), sentence(3)},
                     {sentence(1), sentence(2), sentence(1)}};
      if (pick(2) == 0) block.tablePresentation = SimpleTableStyle{};
      break;
    case BlockKind::image:
    case BlockKind::video:
    case BlockKind::audio:
    case BlockKind::file:
    case BlockKind::pdf: {
      WritingMedia media;
      // The fill character is itself a hex digit, so the result is 64 hex digits for any n: 1
      // gives 56 times "a" and then 9e3779b1. A 64-bit number needs at most 16 digits, so left()
      // cuts nothing off.
      media.assetID = QStringLiteral("%1").arg(n * 2654435761ULL, 64, 16, QLatin1Char('a')).left(64);
      media.name = sentence(2) + QStringLiteral(".bin");
      media.mimeType = QStringLiteral("application/octet-stream");
      media.byteCount = static_cast<std::int64_t>(1000 + n);
      if (block.kind == BlockKind::image) {
        media.width = 640;
        media.height = 480;
      }
      block.media = media;
      block.text = media.name;
      break;
    }
    case BlockKind::bookmark: block.text = QStringLiteral("https://example.org/articles/%1").arg(n); break;
    case BlockKind::code:
      block.setCodeLanguage(QStringLiteral("cpp"));
      block.text = QStringLiteral("int main() {\n  return %1;\n}").arg(n % 100);
      break;
    case BlockKind::equation: block.text = QStringLiteral("e^{i\\pi} + %1 = 0").arg(n % 10); break;
    default: writeProse(block, n, thought);
    }
    if (block.kind == BlockKind::callout) block.setCalloutIcon(QStringLiteral("💡"));
    if (block.kind == BlockKind::todo) {
      block.checked = pick(3) == 0;
      // This time lies n seconds before the fixed moment and a completion n seconds after it, so
      // no task is completed before the time it is made with.
      TaskPlanning task = TaskPlanning::make(false, Timestamp{kEpoch - static_cast<double>(n)});
      // Days stop at 28 so that every month, February included, has them.
      if (pick(2) == 0) task.planned = TaskDay{2023, 1 + pick(12), 1 + pick(28)};
      if (pick(4) == 0) task.due = TaskDay{2023, 1 + pick(12), 1 + pick(28)};
      if (block.checked) task.completed = Timestamp{kEpoch + static_cast<double>(n)};
      block.task = task;
    }
    return block;
  }

  // Appends to the text in steps and records marks by position, so each step must read the text's
  // length before adding its own piece. The opening sentence has at least six words, long enough
  // for the marks of 5 and 3 characters at its start.
  void writeProse(Block& block, std::uint64_t n, int thought) {
    block.text = sentence(6 + pick(24));
    if (pick(3) == 0) block.marks.push_back(TextMark{.start = 0, .length = 5, .bold = true});
    if (pick(8) == 0) {
      TextMark link{.start = 0, .length = 3};
      link.link = QStringLiteral("https://example.com/page/%1").arg(n % 997);
      block.marks.push_back(link);
    }
    // Only earlier thoughts are targets, so a thought never refers to itself, and the first
    // thought, having none before it, writes no references.
    if (thought > 0 && pick(6) == 0) {
      // A written reference to an earlier thought.
      const int target = pick(thought);
      const qsizetype start = block.text.size();
      block.text += QStringLiteral(" see ") + generatedThoughtID(target);
      // Skips the five characters of " see " so that the mark covers just the ID: text of 40
      // characters puts the mark at 45, with a length of 36.
      TextMark link{.start = start + 5, .length = generatedThoughtID(target).size()};
      link.link = QStringLiteral("velmora://thought/") + generatedThoughtID(target);
      block.marks.push_back(link);
      // Kept aside rather than connected at once, because several blocks of one thought may refer
      // to the same target and they share one connection.
      references_[{target, thought}].push_back(block.id);
    }
    if (pick(20) == 0) {
      DateMention date{idFrom('D', n), Timestamp{kEpoch + 86400.0 * pick(400)}, pick(2) == 0,
                       QStringLiteral("Europe/Berlin")};
      // The mark is placed before the character is appended, so its start is the index that
      // character is about to take. The link mention below depends on the same order.
      block.marks.push_back(TextMark{.start = block.text.size(), .length = 1, .dateMention = date});
      block.text += DateMention::character();
    }
    if (pick(25) == 0) {
      LinkMention mention{QStringLiteral("https://example.net/notes/item-%1").arg(n), std::nullopt};
      if (pick(2) == 0) mention.title = sentence(3);
      block.marks.push_back(TextMark{.start = block.text.size(), .length = 1, .linkMention = mention});
      block.text += LinkMention::character();
    }
    // The steps above already append in rising order of start; the sort keeps the marks ordered if
    // a step is moved or added.
    std::sort(block.marks.begin(), block.marks.end(),
              [](const TextMark& a, const TextMark& b) { return a.start < b.start; });
  }

  void makeThoughts() {
    // Counts through all thoughts without restarting, which keeps block IDs unique across the
    // library and lets makeWorkspaces name a block by its number alone.
    std::uint64_t n = 0;
    for (int t = 0; t < shape_.thoughts; ++t) {
      Thought thought;
      thought.id = generatedThoughtID(t);
      thought.title = pick(3) == 0 ? QString() : sentence(2 + pick(4));
      if (pick(5) == 0) thought.titleIsUserChosen = true;
      // Thoughts are a day apart with the first the oldest: of 200, thought 0 is created 200 days
      // before the fixed moment and thought 199 one day before.
      thought.created = Timestamp{kEpoch - 86400.0 * (shape_.thoughts - t)};
      thought.opened = Timestamp{kEpoch - 3600.0 * pick(5000)};
      if (t > 0 && pick(50) == 0) thought.trashed = Timestamp{kEpoch - 100.0 * t};
      std::int64_t indent = 0;
      const int count = blocksOf(t);
      for (int i = 0; i < count; ++i, ++n) {
        Block block = makeBlock(n, t, indent);
        thought.blocks.push_back(block.id);
        // Must match the block's place in thought.blocks. A block put in the trash below keeps
        // both its place and its location.
        locations_.set(block.id, BlockLocation{thought.id, i});
        // The long first thought stays free of trash so edits there can take the quick path.
        if (t > 0 && pick(200) == 0) trash_.set(block.id, Timestamp{kEpoch - static_cast<double>(n)});
        // Copied first, because the block, and its ID with it, is moved from in the next call. The
        // other records are stored in the same way.
        const QString id = block.id;
        blocks_.set(id, std::move(block));
      }
      const QString id = thought.id;
      thoughts_.set(id, std::move(thought));
    }
    // Runs after all blocks exist, when the trash dates and each pair's list of blocks are
    // complete. The map is ordered by its keys, so connections are added in the same order every
    // run.
    for (auto& [ends, blocks] : references_) {
      // Links in trashed blocks don't connect anything.
      std::erase_if(blocks, [&](const QString& id) { return trash_.contains(id); });
      if (blocks.empty()) continue;
      // Written as the reference rules write them: ends and blocks in text order.
      ContentRef a = ContentRef::thought(generatedThoughtID(ends.second));
      ContentRef b = ContentRef::thought(generatedThoughtID(ends.first));
      if (compareText(b.id(), a.id()) < 0) std::swap(a, b);
      std::sort(blocks.begin(), blocks.end(), TextLess());
      Connection connection{a, b, false, blocks};
      const QString id = connection.id();
      connections_.set(id, std::move(connection));
    }
    // A few connections drawn by hand.
    for (int i = 0; i + 1 < shape_.thoughts && i < shape_.thoughts / 20; ++i) {
      // Tries one connection for every 20 thoughts, so 10 for 200. Both ends are picked freely, so
      // a try may hit one thought twice or a pair that is already connected.
      ContentRef a = ContentRef::thought(generatedThoughtID(pick(shape_.thoughts)));
      ContentRef b = ContentRef::thought(generatedThoughtID(pick(shape_.thoughts)));
      if (compareText(b.id(), a.id()) < 0) std::swap(a, b);
      Connection connection{a, b, std::nullopt, std::nullopt};
      const QString id = connection.id();
      // Such tries are dropped, not repeated, so fewer connections than tries may result. Without
      // the check for the ID, a connection from a written reference could be replaced by one that
      // lists no blocks.
      if (connection.a == connection.b || connections_.contains(id)) continue;
      connections_.set(id, std::move(connection));
    }
  }

  void makeWorkspaces() {
    for (int w = 0; w < shape_.workspaces; ++w) {
      Workspace workspace;
      workspace.id = idFrom('W', static_cast<std::uint64_t>(w));
      workspace.title = sentence(2);
      workspace.manualTitle = pick(2) == 0;
      workspace.saved = pick(3) != 0;
      workspace.curated = pick(4) == 0;
      workspace.center = ContentRef::thought(generatedThoughtID(pick(shape_.thoughts)));
      workspace.zoom = 0.5 + 0.25 * pick(5);
      workspace.panX = 12.5 * pick(40);
      workspace.panY = -7.25 * pick(40);
      // Opened 60 seconds earlier per workspace and trashed only 5, so a trashed workspace is
      // never trashed before it was last opened.
      workspace.opened = Timestamp{kEpoch - 60.0 * w};
      if (pick(15) == 0) workspace.trashed = Timestamp{kEpoch - 5.0 * w};
      std::set<ContentRef> placed;
      for (int c = 0; c < shape_.cardsPerWorkspace; ++c) {
        const ContentRef ref = pick(4) == 0
                                   ? ContentRef::block(idFrom('B', static_cast<std::uint64_t>(pick(shape_.blocks))))
                                   : ContentRef::thought(generatedThoughtID(pick(shape_.thoughts)));
        // One reference gets at most one card per workspace. A repeat is skipped but still uses up
        // its turn, so the workspace may hold fewer cards than the shape asks for.
        if (!placed.insert(ref).second) continue;
        // Lays the cards out in rows of six by loop count, so a skipped repeat leaves a gap: c = 8
        // is column 2 of row 1, at 480, 180.
        Card card{ref, 240.0 * (c % 6), 180.0 * (c / 6), pick(2) == 0, pick(5) == 0};
        if (card.suggested) card.reason = sentence(5);
        if (pick(3) == 0) card.manuallyPlaced = true;
        workspace.cards.push_back(card);
      }
      if (pick(3) == 0) workspace.excluded.insert(ContentRef::thought(generatedThoughtID(pick(shape_.thoughts))));
      if (pick(3) == 0) workspace.declined.insert(ContentRef::thought(generatedThoughtID(pick(shape_.thoughts))));
      const QString id = workspace.id;
      workspaces_.set(id, std::move(workspace));
    }
  }

  // Held by reference, so the shape must outlive the Builder.
  const LibraryShape& shape_;
  std::mt19937_64 random_;
  Collection::Thoughts::Builder thoughts_;
  Collection::Blocks::Builder blocks_;
  Collection::Connections::Builder connections_;
  Collection::Workspaces::Builder workspaces_;
  Collection::TrashDates::Builder trash_;
  Collection::Locations::Builder locations_;
  std::map<std::pair<int, int>, std::vector<QString>> references_; // (target, source) → referencing blocks
};

} // namespace

// Uses the same prefix and counter as makeThoughts, so it names a thought of any generated library
// as long as index is below that library's number of thoughts.
QString generatedThoughtID(int index) {
  return idFrom('T', static_cast<std::uint64_t>(index));
}

Collection generateLibrary(const LibraryShape& shape) {
  // The Builder lives only for this expression, which keeps its reference to shape valid and gives
  // every call a freshly seeded stream.
  return Builder(shape).build();
}

} // namespace velmora
