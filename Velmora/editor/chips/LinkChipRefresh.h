#pragma once
// Keeps the link chips of one document current: a fetched page title or
// icon arriving, a linked thought renamed, the writing width changing the
// chips' width cap, a to-do ticked around a chip. A pass stores each chip's
// cell with the object painter and lays out again only the chips whose
// label, place name, width cap, completion or icon changed
// (markContentsDirty: the text is never edited). Chips without a title of
// their own and not into the library are requested from the metadata store,
// which ignores what it need not fetch.
//
// The chips are followed through the document's edits (FollowedChips): a
// pass after edits reads only the text they touched; one after a library
// change asks again only the titles of the thoughts chips link to; a store
// notice or a new width reads every chip.
//
// Passes run once at creation and once per event-loop turn after any number
// of edits, store notices and width or library changes (schedule()). GUI
// thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#ifndef Q_MOC_RUN
#include "Velmora/editor/chips/FollowedChips.h"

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
    // The title the library gave the linked writing.
    std::optional<QString> local;
    bool operator==(const Seen&) const = default;
  };

  // Stores the cell of the chip at `position` (its fragment `piece` in
  // `block`) and answers what was seen of it.
  std::optional<Seen> read(const QTextBlock& block, const QTextFragment& piece, int position, double width);
  // Reads the chips of [first, last) again; `changed` gets the places whose
  // look differs from what was last seen there.
  void readSpan(int first, int last, double width, std::vector<int>& changed);

  QPointer<QTextDocument> document_;
  QPointer<LinkMetadataStore> store_;
  std::function<double()> width_;
  LocalTitle localTitle_;
  std::function<void()> changed_;
  FollowedChips<Seen> chips_;
  std::optional<double> lastWidth_;
  std::optional<std::int64_t> lastRevision_;
  // The library moved since the titles of linked writing were last asked.
  bool titlesStale_ = false;
  // What every chip's look depends on besides itself: store notices and the
  // width as of the last pass. While they stay, only edited text is read.
  struct Inputs {
    int storeNotices = 0;
    double width = 0;
    bool operator==(const Inputs&) const = default;
  };
  std::optional<Inputs> lastInputs_;
  int storeNotices_ = 0;
  bool queued_ = false;
  int passes_ = 0;
};

} // namespace velmora
