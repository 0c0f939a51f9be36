#include "core/model/ReadableText.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ThoughtReferences.h"

#include <QLocale>
#include <QStringBuilder>
#include <QVarLengthArray>

#include <algorithm>

namespace velmora {

namespace {

constexpr QChar kChip(0xFFFC);
constexpr int kVisitedBound = 3;

// The words a link chip reads as.
using MentionWords = std::function<QString(const LinkMention&)>;

bool hasStoredTitle(const LinkMention& mention) {
  return mention.title && !mention.title->isEmpty();
}

// Whether the character that ends (or starts) at `at` belongs to a word.
bool wordCharacterBefore(const QString& text, qsizetype at) {
  if (at <= 0) return false;
  char32_t c = text[at - 1].unicode();
  if (QChar::isLowSurrogate(c) && at >= 2 && text[at - 2].isHighSurrogate())
    c = QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
  return QChar::isLetterOrNumber(c);
}

bool wordCharacterAt(const QString& text, qsizetype at) {
  if (at >= text.size()) return false;
  char32_t c = text[at].unicode();
  if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
    c = QChar::surrogateToUcs4(text[at], text[at + 1]);
  return QChar::isLetterOrNumber(c);
}

// Puts the chip at `at` as `label`, a space apart from a letter or digit on
// either side: the editor draws a chip apart from its neighbours, so "quiet"
// before a date chip reads "quiet May 12, 2023", never "quietMay 12, 2023".
void placeLabel(QString& text, qsizetype at, QString label) {
  if (!label.isEmpty()) {
    if (wordCharacterAt(text, at + 1)) label += u' ';
    if (wordCharacterBefore(text, at)) label.prepend(u' ');
  }
  text.replace(at, 1, label);
}

// Replaces chips from the last position to the first, so every chip still to
// be handled keeps its position.
QString replacingChips(const QString& text, const std::vector<TextMark>& marks, const MentionWords& linkWords) {
  if (marks.empty() || !text.contains(kChip)) return text;
  std::vector<const TextMark*> ordered;
  ordered.reserve(marks.size());
  for (const TextMark& mark : marks) ordered.push_back(&mark);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TextMark* a, const TextMark* b) { return a->start > b->start; });

  QString readable = text;
  std::optional<QLocale> locale;
  for (const TextMark* mark : ordered) {
    if (mark->length != 1 || mark->start < 0 || mark->start >= readable.size() || readable[mark->start] != kChip)
      continue;
    if (mark->linkMention) {
      placeLabel(readable, mark->start, linkWords(*mark->linkMention));
    } else if (mark->dateMention) {
      if (!locale) locale.emplace();
      placeLabel(readable, mark->start, mark->dateMention->label(*locale));
    }
  }
  return readable;
}

QString joinedRows(const std::vector<std::vector<QString>>& rows) {
  QStringList lines;
  lines.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) {
    QStringList cells(row.begin(), row.end());
    lines.push_back(cells.join(ReadableTexts::cellSeparator));
  }
  return lines.join(u'\n');
}

const std::vector<TextMark>& cellMarksAt(const Block& block, size_t row, size_t column) {
  static const std::vector<TextMark> none;
  if (!block.cellMarks || row >= block.cellMarks->size() || column >= (*block.cellMarks)[row].size()) return none;
  return (*block.cellMarks)[row][column];
}

std::vector<std::vector<QString>> cellsReadAs(const Block& block, const MentionWords& linkWords) {
  std::vector<std::vector<QString>> rows;
  rows.reserve(block.cells.size());
  for (size_t r = 0; r < block.cells.size(); ++r) {
    std::vector<QString> row;
    row.reserve(block.cells[r].size());
    for (size_t c = 0; c < block.cells[r].size(); ++c)
      row.push_back(replacingChips(block.cells[r][c], cellMarksAt(block, r, c), linkWords));
    rows.push_back(std::move(row));
  }
  return rows;
}

QString plainMentionWords(const LinkMention& mention) {
  return mention.readableText();
}

// The thought ids being read, innermost last. Never more than a handful, so
// a small inline list beats a hash set.
using Visited = QVarLengthArray<QString, 6>;

Visited visitedList(const QSet<QString>& visited) {
  return Visited(visited.begin(), visited.end());
}

QString readableIn(const Collection& library, const Block& block, const Visited& visited);
QString previewIn(const Collection& library, const ContentRef& ref, const Thought* thought, int limit,
                  const Visited& visited);

// The live label of a link to another thought.
QString thoughtLinkLabel(const Collection& library, const QString& url, const Visited& visited) {
  const std::optional<ContentRef> target = thoughtLinkTarget(library, url);
  const Thought* thought = target ? library.thoughts.find(target->rawID) : nullptr;
  if (!thought) return QStringLiteral("Unavailable thought");
  QString title = trimmedWhitespace(thought->title);
  if (!title.isEmpty()) return title;
  if (visited.contains(thought->id) || visited.size() > kVisitedBound) return QStringLiteral("Linked thought");
  Visited nested = visited;
  nested.append(thought->id);
  QString nestedPreview = previewIn(library, *target, thought, ReadableTexts::linkedThoughtLabelLimit, nested);
  return nestedPreview.isEmpty() ? QStringLiteral("Untitled thought") : nestedPreview;
}

Visited visitedFromOwner(const Collection& library, const ContentRef& ref) {
  Visited visited;
  if (const Thought* owner = source(library, ref)) visited.append(owner->id);
  return visited;
}

// Writes a preview cluster by cluster, collapsing white space.
class PreviewWriter {
public:
  explicit PreviewWriter(int limit) : limit_(limit) {}

  bool full() const { return full_; }
  QString result() const { return result_; }

  // Reads one block's text. Once the limit is reached, returns the end of
  // the last cluster looked at; otherwise -1.
  qsizetype read(QStringView text) {
    bool inRun = false;
    qsizetype stoppedAt = -1;
    forEachGrapheme(text, [&](qsizetype start, qsizetype length) {
      const QStringView cluster = text.sliced(start, length);
      if (isBlank(cluster)) {
        inRun = true;
        return true;
      }
      if (inRun ? count_ > 0 : pending_) {
        result_ += u' ';
        ++count_;
      }
      inRun = false;
      if (count_ < limit_) {
        result_ += cluster;
        ++count_;
        pending_ = false;
        if (count_ < limit_) return true;
      }
      full_ = true;
      stoppedAt = start + length;
      return false;
    });
    if (!full_ && count_ > 0) pending_ = true;
    return stoppedAt;
  }

private:
  int limit_;
  int count_ = 0;
  bool pending_ = false;
  bool full_ = false;
  QString result_;
};

// Where the first chip that readable text replaces lies: nothing before it
// changes, so the text up to there reads as stored.
qsizetype firstChip(const Block& block) {
  qsizetype first = block.text.size();
  for (const TextMark& mark : block.marks)
    if (mark.length == 1 && mark.start >= 0 && mark.start < first && block.text[mark.start] == kChip &&
        (mark.linkMention || mark.dateMention))
      first = qsizetype(mark.start);
  return first;
}

// Labels (a formatted date, a linked thought's own preview) are costly, and
// a preview often ends before the first chip: then the stored text suffices.
// The shortcut only holds when the preview ended before the stored text's
// last cluster, whose extent the chip's label could change.
void readInto(PreviewWriter& writer, const Collection& library, const Block& block, const Visited& visited) {
  if (block.kind != BlockKind::table) {
    const qsizetype chip = firstChip(block);
    if (chip < block.text.size()) {
      PreviewWriter probe = writer;
      const qsizetype stoppedAt = probe.read(QStringView(block.text).first(chip));
      if (stoppedAt >= 0 && stoppedAt < chip) {
        writer = std::move(probe);
        return;
      }
    }
  }
  writer.read(readableIn(library, block, visited));
}

QString readableIn(const Collection& library, const Block& block, const Visited& visited) {
  // A thought link always has a label, so a stored title wins without
  // computing the live one.
  const MentionWords words = [&](const LinkMention& mention) {
    if (!mention.url.startsWith(ReadableTexts::thoughtLinkPrefix)) return mention.readableText();
    if (hasStoredTitle(mention)) return *mention.title;
    return thoughtLinkLabel(library, mention.url, visited);
  };
  if (block.kind == BlockKind::table) return joinedRows(cellsReadAs(block, words));
  return replacingChips(block.text, block.marks, words);
}

// `thought` is the referenced thought, already looked up (null for a block
// reference or a missing thought).
QString previewIn(const Collection& library, const ContentRef& ref, const Thought* thought, int limit,
                  const Visited& visited) {
  if (limit <= 0) return QString();
  PreviewWriter writer(limit);
  if (ref.isBlock()) {
    if (const Block* block = library.blocks.find(ref.rawID)) readInto(writer, library, *block, visited);
  } else if (thought) {
    for (const QString& id : thought->blocks) {
      if (writer.full()) break;
      if (library.trashBlocks.contains(id)) continue;
      if (const Block* block = library.blocks.find(id)) readInto(writer, library, *block, visited);
    }
  }
  return writer.result();
}

} // namespace

namespace InlineText {

QString readable(const QString& text, const std::vector<TextMark>& marks, const LinkLabel& linkLabel) {
  return replacingChips(text, marks, [&linkLabel](const LinkMention& mention) {
    if (linkLabel)
      if (std::optional<QString> label = linkLabel(mention.url))
        return hasStoredTitle(mention) ? *mention.title : *label;
    return mention.readableText();
  });
}

} // namespace InlineText

std::vector<std::vector<QString>> readableCells(const Block& block) {
  return cellsReadAs(block, plainMentionWords);
}

namespace {

// A media block's words and its file name, either left out when empty.
QString withMediaName(const Block& block, QString readable) {
  if (!isMedia(block.kind)) return readable;
  const QString name = block.media ? block.media->name : QString();
  if (readable.isEmpty()) return name;
  if (name.isEmpty()) return readable;
  return readable % ReadableTexts::cellSeparator % name;
}

} // namespace

QString plainText(const Block& block) {
  if (block.kind == BlockKind::table) return joinedRows(readableCells(block));
  return withMediaName(block, replacingChips(block.text, block.marks, plainMentionWords));
}

QString plainText(const Collection& library, const Block& block) {
  return withMediaName(block, readableIn(library, block, visitedFromOwner(library, ContentRef::block(block.id))));
}

QString readableBlock(const Collection& library, const Block& block, const QSet<QString>& visited) {
  return readableIn(library, block, visitedList(visited));
}

QString text(const Collection& library, const ContentRef& ref) {
  const Visited visited = visitedFromOwner(library, ref);
  QStringList lines;
  for (const Block* block : contentRecords(library, ref)) lines.push_back(readableIn(library, *block, visited));
  return lines.join(u'\n');
}

QString textLine(const Collection& library, const Block& block, const QString& thoughtID) {
  return readableIn(library, block, Visited{thoughtID});
}

QString preview(const Collection& library, const ContentRef& ref, int limit) {
  if (limit <= 0) return QString();
  if (ref.isBlock()) return previewIn(library, ref, nullptr, limit, visitedFromOwner(library, ref));
  const Thought* thought = library.thoughts.find(ref.rawID);
  return thought ? previewIn(library, ref, thought, limit, Visited{thought->id}) : QString();
}

QString preview(const Collection& library, const ContentRef& ref, int limit, const QSet<QString>& visited) {
  const Thought* thought = ref.isThought() ? library.thoughts.find(ref.rawID) : nullptr;
  return previewIn(library, ref, thought, limit, visitedList(visited));
}

namespace {

bool keepsItsTitle(const Thought& thought) {
  return thought.titleIsUserChosen.value_or(false) || thought.importedSource.has_value();
}

std::optional<QString> generatedTitleOf(const Collection& library, const Thought& thought) {
  QString title = trimmedWhitespace(thought.title);
  if (title.isEmpty()) return std::nullopt;
  // Only the emptiness of the 160-character preview matters, and a preview
  // of any positive limit is empty exactly when that one is.
  if (!keepsItsTitle(thought) &&
      previewIn(library, ContentRef::thought(thought.id), &thought, 1, Visited{thought.id}).isEmpty())
    return std::nullopt;
  return title;
}

} // namespace

std::optional<QString> generatedTitle(const Collection& library, const ContentRef& ref) {
  if (!ref.isThought()) return std::nullopt;
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return std::nullopt;
  return generatedTitleOf(library, *thought);
}

void generatedTitles(const Collection& library, std::span<const Thought* const> thoughts,
                     std::vector<std::optional<QString>>& titles) {
  titles.assign(thoughts.size(), std::nullopt);
  constexpr std::size_t kAtATime = 64;
  std::vector<std::size_t> asking;
  std::vector<QString> firstIDs;
  std::vector<const Block*> firstBlocks;
  std::vector<const Timestamp*> trashed;
  for (std::size_t from = 0; from < thoughts.size(); from += kAtATime) {
    const std::size_t end = std::min(thoughts.size(), from + kAtATime);
    asking.clear();
    firstIDs.clear();
    for (std::size_t i = from; i < end; ++i) {
      const Thought& thought = *thoughts[i];
      QString title = trimmedWhitespace(thought.title);
      // No blocks: no writing, so an automatic title is not shown.
      if (title.isEmpty() || (!keepsItsTitle(thought) && thought.blocks.empty())) continue;
      titles[i] = std::move(title);
      if (keepsItsTitle(thought)) continue;
      asking.push_back(i);
      firstIDs.push_back(thought.blocks.front());
    }
    library.blocks.findEach(firstIDs, firstBlocks);
    if (library.trashBlocks.empty())
      trashed.assign(firstIDs.size(), nullptr);
    else
      library.trashBlocks.findEach(firstIDs, trashed);
    for (std::size_t k = 0; k < asking.size(); ++k) {
      const Thought& thought = *thoughts[asking[k]];
      if (firstBlocks[k] && !trashed[k]) {
        // The preview of one character is whole once a block reads anything.
        PreviewWriter writer(1);
        readInto(writer, library, *firstBlocks[k], Visited{thought.id});
        if (writer.full()) continue;
      }
      // A first block without writing: the next ones decide, as for one title.
      titles[asking[k]] = generatedTitleOf(library, thought);
    }
  }
}

QString displayName(const Collection& library, const ContentRef& ref) {
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  QString shown = preview(library, ref, ReadableTexts::displayNameLimit);
  return shown.isEmpty() ? QStringLiteral("Untitled thought") : shown;
}

} // namespace velmora
