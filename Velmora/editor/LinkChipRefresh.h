#pragma once
// Keeps the link chips of one document current: a fetched page title or
// icon arriving, a linked thought renamed, the writing width changing the
// chips' width cap, a to-do ticked around a chip. A pass reads every chip,
// stores its cell with the object painter and lays out again only the chips
// whose label, place name, width cap, completion or icon changed
// (markContentsDirty: the text is never edited). Chips without a title of
// their own and not into the library are requested from the metadata store,
// which ignores what it need not fetch.
//
// Passes run once at creation and once per event-loop turn after any number
// of edits, store notices and width or library changes (schedule()). GUI
// thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>

#ifndef Q_MOC_RUN
#include "core/model/LinkMention.h"
#endif

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class LinkMetadataStore;

class LinkChipRefresh final : public QObject {
  Q_OBJECT
public:
  using LocalTitle = std::function<std::optional<QString>(const QString& url)>;

  // `store` may be none (no fetched titles); the document may go first.
  LinkChipRefresh(QTextDocument* document, LinkMetadataStore* store, std::function<double()> width,
                  LocalTitle localTitle, std::function<void()> changed, QObject* parent = nullptr);

  void schedule();
  // One pass; true when a chip changed.
  bool refresh();
  int passes() const { return passes_; }

  // The width last asked for (see widthChanged()).
  void widthChanged();
  void libraryChanged(std::int64_t revision);

private:
  struct Seen {
    LinkMention mention;
    QString label;
    QString domain;
    double cap = 0;
    bool completed = false;
    bool icon = false;
    qsizetype iconSize = 0;
    bool operator==(const Seen&) const = default;
  };

  QPointer<QTextDocument> document_;
  QPointer<LinkMetadataStore> store_;
  std::function<double()> width_;
  LocalTitle localTitle_;
  std::function<void()> changed_;
  std::vector<Seen> seen_;
  std::optional<double> lastWidth_;
  std::optional<std::int64_t> lastRevision_;
  // What a chip's look depends on besides itself: store notices, the width
  // and the library's revision as of the last pass. While they stay, a chip
  // seen at the same place with the same record and completion is skipped.
  struct Inputs {
    int storeNotices = 0;
    double width = 0;
    std::optional<std::int64_t> revision;
    bool operator==(const Inputs&) const = default;
  };
  std::optional<Inputs> lastInputs_;
  int storeNotices_ = 0;
  bool queued_ = false;
  int passes_ = 0;
};

} // namespace velmora
