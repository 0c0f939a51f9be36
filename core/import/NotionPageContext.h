#pragma once
// What the conversions of one page learn about it (NotionPageContext) and what
// the HTML and Markdown conversions answer (NotionPageContent).
//
// The context carries the page file's export path, its page id, the title its
// file name implies, every extracted file by export path, the paths of all
// page files, the batch id, and the time zone in which exported dates are read
// (the current one unless a caller says otherwise).

#include "core/import/NotionImportRecords.h"
#include "core/model/Block.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <set>
#include <vector>

namespace velmora {

using NotionFileIndex = QHash<QString, NotionImportFile>;
using NotionPagePaths = QSet<QString>;

struct NotionPageContext {
  QString path;
  QString pageID;
  QString fileTitle;
  const NotionFileIndex* files = nullptr;
  const NotionPagePaths* pages = nullptr;
  QString batchID;
  QTimeZone timeZone = QTimeZone::systemTimeZone();
};

struct NotionPageContent {
  QString title;
  std::vector<Block> blocks;
  std::set<QString> adaptations;

  friend bool operator==(const NotionPageContent&, const NotionPageContent&) = default;
};

} // namespace velmora
