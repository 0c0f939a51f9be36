#pragma once
// Context labels that tell same-titled writing and workspaces apart wherever
// they are listed by title (catalogues, pickers, the Trash page).
//
// Thoughts whose titles share a title key (TitleKey.h; empty keys never
// count) each get a label: the folders their imported page lay in inside its
// export, as few of the innermost as set it apart from the others of its
// group, or "Created " and its creation date; labels that still collide (by
// key) are numbered " · 1", " · 2", … in creation order (equal instants by
// id). Saved workspaces sharing a title key are numbered "Workspace 1", … in
// id order. Items with a unique title, and unsaved workspaces, get nothing.
// Trashed items take part only when asked for (the Trash page); otherwise
// they neither get a label nor count towards a group.
//
// A pure value of a library and the date style; build it once per library
// revision. It holds no shared state, so any thread may build and read one.

#include "core/model/Collection.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringView>

namespace velmora {

// How "Created …" dates read: the medium date style of a locale, in a time
// zone named by its database id (an empty or unknown id: the current zone).
struct ContextDateStyle {
  QLocale locale;
  QString zoneID;
};

struct DestinationContexts {
  QHash<QString, QString> thoughts;   // thought id -> label
  QHash<QString, QString> workspaces; // workspace id -> label

  static DestinationContexts build(const Collection& library, bool includingTrashed,
                                   const ContextDateStyle& dates = {});
  // The same labels, but worked out only for the groups that hold one of the
  // given thoughts (every thought still counts towards its group): for a
  // list that names a few thoughts of a large library.
  static DestinationContexts buildFor(const QSet<QString>& thoughtIDs, const Collection& library, bool includingTrashed,
                                      const ContextDateStyle& dates = {});

  // The thought's display name (displayName in ReadableText.h), followed by
  // " · " and its label when it has one.
  QString thoughtTitle(const QString& thoughtID, const Collection& library) const;
  // The workspace's stored title and its label, joined by " · " as far as
  // present; empty for a missing workspace without a label.
  QString workspaceTitle(const QString& workspaceID, const Collection& library) const;

  // Whether two thoughts maps give every thought the same label: they hold
  // the same thoughts, differing at most in what labels never read (a
  // thought's blocks, when it was opened). Costs what differs between them.
  static bool sameThoughtLabels(const Collection::Thoughts& before, const Collection::Thoughts& after);

  // The key titles are grouped and labels compared by.
  static QString key(QStringView text);

  // The folders an imported page lay in, outermost first, without the
  // export's own top folder ("export-…"), "." and "..", and with Notion's
  // " <32 hex digits>" suffixes removed. Empty for writing not imported.
  static std::vector<QString> folderChain(const Thought& thought);
};

} // namespace velmora
