#pragma once
// The context labels of the palette's recent rows, worked out on a worker of
// their own: telling a thought apart from same-titled ones reads every
// thought's title, which in a library of a million blocks held the palette's
// opening up on the GUI thread. Until they come the rows show without labels
// (few thoughts share a title); labels made for a library whose thoughts
// read the same (DestinationContexts::sameThoughtLabels) are used at once.
// GUI thread, except the work itself.

#include "Velmora/store/DestinationContexts.h"

#include "core/model/Collection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class TaskQueue;

class PaletteRecentLabels final : public QObject {
  Q_OBJECT
public:
  explicit PaletteRecentLabels(QObject* parent = nullptr);
  ~PaletteRecentLabels() override;

  // The labels of these thoughts (and of the library's workspaces) when they
  // are known for `library`; otherwise none, and ready() follows once the
  // worker made them.
  const DestinationContexts* labelsFor(const QSet<QString>& thoughtIDs, const Collection& library);

  // How many sets of labels the worker made; read by tests.
  int builds() const { return builds_; }

Q_SIGNALS:
  void ready();

private:
  // What labels were (or are being) made from.
  struct Source {
    QSet<QString> thoughtIDs;
    Collection::Thoughts thoughts;
    Collection::Workspaces workspaces;
    bool covers(const QSet<QString>& ids, const Collection& library) const;
  };

  std::optional<Source> made_;
  std::shared_ptr<const DestinationContexts> labels_;
  std::optional<Source> asked_;
  std::uint64_t asks_ = 0;
  int builds_ = 0;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
