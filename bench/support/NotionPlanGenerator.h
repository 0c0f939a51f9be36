#pragma once
// Prepared Notion imports made up in memory, for the merge's and the
// commit's tests and benchmarks: a plan of pages in a tree (one page in five
// starts a new branch), each with a few paragraphs, a link to another page of
// the plan (every third page) and a table whose cell links to one (every
// seventh), under the stable ids page conversion gives. Header-only and
// deterministic for one shape.

#include "core/import/ImportedSource.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::testplan {

struct PlanShape {
  int pages = 50;
  int paragraphsPerPage = 8;
  // Distinguishes the page ids of plans that must not overlap.
  int seed = 1;
  QString batchID = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
  QString folder;
};

// A page id in normal form, distinct for each (seed, index).
inline QString pageIDFor(int seed, int index) {
  return QStringLiteral("%1%2").arg(seed, 8, 16, QLatin1Char('0')).arg(index, 24, 16, QLatin1Char('0'));
}

inline std::vector<Block> pageBlocks(const QString& pageID, const std::vector<Block>& blocks) {
  std::vector<Block> stable = blocks;
  for (std::size_t position = 0; position < stable.size(); ++position)
    stable[position].id =
        NotionIdentity::stableID(QStringLiteral("block:") + pageID + QLatin1Char(':') + QString::number(position));
  return stable;
}

inline TextMark linkMark(qsizetype start, qsizetype length, const QString& address) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.link = address;
  return mark;
}

inline NotionImportPage generatedPage(const PlanShape& shape, int index) {
  NotionImportPage page;
  page.id = pageIDFor(shape.seed, index);
  page.title = QStringLiteral("Page %1").arg(index);
  page.path = QStringLiteral("Export/Page %1 %2.html").arg(index).arg(page.id);
  if (index % 5 != 0) page.parentID = pageIDFor(shape.seed, index / 5 * 5);
  std::vector<Block> blocks;
  for (int p = 0; p < shape.paragraphsPerPage; ++p)
    blocks.push_back(
        Block::make(QString(), BlockKind::paragraph,
                    QStringLiteral("Paragraph %1 of page %2, with some words to carry.").arg(p).arg(index)));
  if (index % 3 == 0 && shape.pages > 1) {
    const QString target = pageIDFor(shape.seed, (index * 7 + 1) % shape.pages);
    const QString text = QStringLiteral("See the linked page");
    blocks.push_back(
        Block::make(QString(), BlockKind::paragraph, text, {linkMark(4, 6, NotionIdentity::pageAddress(target))}));
  }
  if (index % 7 == 0 && shape.pages > 1) {
    const QString target = pageIDFor(shape.seed, (index + 2) % shape.pages);
    std::vector<std::vector<QString>> cells{{QStringLiteral("Name"), QStringLiteral("Page")},
                                            {QStringLiteral("Row"), QStringLiteral("Other")}};
    std::vector<std::vector<std::vector<TextMark>>> marks{{{}, {}},
                                                          {{}, {linkMark(0, 5, NotionIdentity::pageAddress(target))}}};
    blocks.push_back(Block::make(QString(), BlockKind::table, QString(), {}, false, 0, cells, marks));
  }
  page.blocks = pageBlocks(page.id, blocks);
  page.source = ImportedSource::notion(page.id, NotionIdentity::pageAddress(page.id), page.path,
                                       QString(64, QLatin1Char('a')), shape.batchID);
  return page;
}

inline NotionImportPlan generatePlan(const PlanShape& shape = {}) {
  NotionImportPlan plan;
  plan.id = shape.batchID;
  plan.name = QStringLiteral("Generated export");
  plan.folder = shape.folder;
  plan.pages.reserve(static_cast<std::size_t>(shape.pages));
  for (int index = 0; index < shape.pages; ++index) plan.pages.push_back(generatedPage(shape, index));
  return plan;
}

} // namespace velmora::testplan
