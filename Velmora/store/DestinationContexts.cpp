/*
 * Thoughts are first gathered into groups by title key, then each group of two or more is labelled
 * on its own. Grouping covers either the whole library or just the titles of some wanted ids; both
 * ways end in labelThoughtGroup, which fills one hash keyed by thought id. Saved workspaces take a
 * separate, simpler path through savedWorkspaceLabels. The groups hold plain pointers into the
 * library, so it must stay alive and unchanged until the labels are built; the result itself holds
 * only strings.
 */
#include "Velmora/store/DestinationContexts.h"

#include "Velmora/store/ContextLabelParts.h"

#include "core/dates/DateFormats.h"
#include "core/foundation/TextOrder.h"
#include "core/foundation/TitleKey.h"
#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>
#include <span>

namespace velmora {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Notion ends exported folder names with a space and the page's 32-digit id.
QString withoutPageID(const QString& piece) {
  constexpr qsizetype kDigits = 32;
  // The shortest match is 33 characters, a space and 32 digits. In a 38-character "Notes <id>" the
  // space sits at index 5, and the first 5 characters are kept. An id written with dashes fails
  // the digit check and leaves the name whole.
  if (piece.size() < kDigits + 1 || piece[piece.size() - kDigits - 1] != u' ') return piece;
  for (qsizetype i = piece.size() - kDigits; i < piece.size(); ++i)
    if (!isHexDigit(piece[i])) return piece;
  return piece.left(piece.size() - kDigits - 1);
}

// The last `count` folders (all of them when there are fewer).
std::span<const QString> lastFolders(const std::vector<QString>& chain, std::size_t count) {
  // Capped because span::last() is undefined for a count above the size.
  const std::size_t taken = std::min(count, chain.size());
  return std::span<const QString>(chain).last(taken);
}

bool sameFolders(std::span<const QString> a, std::span<const QString> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

QString joinedFolders(std::span<const QString> folders) {
  QString joined;
  for (const QString& folder : folders) {
    if (!joined.isEmpty()) joined += QStringLiteral(" / ");
    joined += folder;
  }
  return joined;
}

// One thought of a group while it is being labelled. The chain runs outermost folder first, and
// the label stays empty until the chains of the whole group are known, since folderLabel compares
// them all.
struct Member {
  const Thought* thought;
  std::vector<QString> chain;
  QString label;
};

// The innermost folders that set this member apart from every other of its
// group; all of them when no shorter tail does.
QString folderLabel(const std::vector<Member>& group, const Member& self) {
  const std::size_t n = self.chain.size();
  // Tries tails of 1, 2, … folders. With [Work, Plans, Notes] against [Notes], one folder reads
  // the same on both sides; two give [Plans, Notes] against the other's whole chain [Notes], which
  // differs in length, so the label is "Plans / Notes". The full chain is left to the fallback
  // below, where it may still collide and be numbered later.
  for (std::size_t w = 1; w < n; ++w) {
    const std::span<const QString> mine = lastFolders(self.chain, w);
    const bool distinguishing = std::ranges::all_of(group, [&](const Member& other) {
      return other.thought->id == self.thought->id || !sameFolders(lastFolders(other.chain, w), mine);
    });
    if (distinguishing) return joinedFolders(mine);
  }
  return joinedFolders(self.chain);
}

void labelThoughtGroup(std::vector<const Thought*> thoughts, const ContextDateStyle& dates,
                       QHash<QString, QString>& labels) {
  // Sorted before anything is labelled, because the numbers given at the end follow this order.
  // The id settles equal instants, so the result doesn't depend on the order in which the library
  // is walked.
  std::ranges::stable_sort(thoughts, [](const Thought* a, const Thought* b) {
    if (a->created != b->created) return a->created < b->created;
    return textLess(a->id, b->id);
  });
  std::vector<Member> group;
  group.reserve(thoughts.size());
  for (const Thought* thought : thoughts) group.push_back({thought, DestinationContexts::folderChain(*thought), {}});
  for (Member& member : group) {
    // Also the case for an imported page that lay directly in its export's top folder, not just
    // for writing made here.
    if (member.chain.empty())
      member.label = QStringLiteral("Created ") + mediumDateText(member.thought->created, dates.locale, dates.zoneID);
    else if (member.chain.size() == 1)
      member.label = member.chain.front();
    else
      member.label = folderLabel(group, member);
  }

  // Labels that still collide (by key) are numbered in creation order.
  std::vector<QString> labelKeys;
  labelKeys.reserve(group.size());
  for (const Member& member : group) labelKeys.push_back(titleKey(member.label));
  QHash<QString, int> sharing;
  sharing.reserve(qsizetype(group.size()));
  for (const QString& labelKey : labelKeys) ++sharing[labelKey];
  QHash<QString, int> positions;
  for (std::size_t i = 0; i < group.size(); ++i) {
    QString label = group[i].label;
    // Numbers are counted per label key, starting at 1: "Work", "Work", "Home" become "Work · 1",
    // "Work · 2", "Home". Counting the sharers beforehand is what lets the first of them get its
    // number too.
    if (sharing.value(labelKeys[i]) > 1) label += kSeparator + QString::number(++positions[labelKeys[i]]);
    labels.insert(group[i].thought->id, label);
  }
}

// Thoughts grouped by title key; a key seen once costs no group.
std::vector<std::vector<const Thought*>> sameTitledGroups(const Collection& library, bool includingTrashed) {
  std::vector<std::vector<const Thought*>> groups;
  // A key's group index, or for a key seen once, -1 - the thought's index.
  QHash<QString, qsizetype> seen;
  seen.reserve(library.thoughts.size());
  std::vector<const Thought*> singles;
  singles.reserve(std::size_t(library.thoughts.size()));
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (thought.trashed && !includingTrashed) return;
    QString titleKey = DestinationContexts::key(thought.title);
    if (titleKey.isEmpty()) return;
    const auto found = seen.find(titleKey);
    if (found == seen.end()) {
      // Negative values mark a key seen once, and the extra -1 keeps single 0 apart from group 0:
      // single 0 is stored as -1, single 3 as -4, and -1 - (-4) gives 3 again. The size is read
      // before the push below, so it is the index this thought is about to get.
      seen.insert(std::move(titleKey), -1 - qsizetype(singles.size()));
      singles.push_back(&thought);
    } else if (*found < 0) {
      // The second thought with a key opens the group and brings in the first, which until now was
      // only in singles. The stored value then turns into the group's index for later ones.
      groups.push_back({singles[std::size_t(-1 - *found)], &thought});
      *found = qsizetype(groups.size()) - 1;
    } else {
      groups[std::size_t(*found)].push_back(&thought);
    }
  });
  return groups;
}

// The title keys of the thoughts a list names, and which other titles share
// one; the titles are keyed in one buffer.
class WantedKeys {
public:
  void add(QString key) {
    if (!key.isEmpty()) keys_.insert(std::move(key));
  }
  bool empty() const { return keys_.isEmpty(); }

  // The title's key when it is one of the wanted ones, else empty.
  QString match(QStringView title) {
    // add() keeps empty keys out, so a title whose key is empty finds nothing here. A hit returns
    // the set's own string rather than the buffer, which the next title overwrites.
    titleKeyInto(title, buffer_);
    const auto found = keys_.constFind(buffer_);
    return found == keys_.cend() ? QString() : *found;
  }

private:
  QSet<QString> keys_;
  QString buffer_;
};

// The groups of same-titled thoughts that hold one of `wanted`: only those
// thoughts' keys are looked for, so the rest of the library is only read.
std::vector<std::vector<const Thought*>> sameTitledGroupsOf(const QSet<QString>& wanted, const Collection& library,
                                                            bool includingTrashed) {
  WantedKeys keys;
  // Ids that are no longer in the library, and trashed thoughts when those are left out, add no
  // key.
  for (const QString& id : wanted)
    if (const Thought* thought = library.thoughts.find(id); thought && (includingTrashed || !thought->trashed))
      keys.add(DestinationContexts::key(thought->title));
  if (keys.empty()) return {};
  QHash<QString, std::vector<const Thought*>> byKey;
  // The wanted thoughts are met again in this walk, so each group comes out complete. Labelling a
  // partial group would give shorter folder tails and other numbers than build() does.
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (thought.trashed && !includingTrashed) return;
    if (QString key = keys.match(thought.title); !key.isEmpty()) byKey[key].push_back(&thought);
  });
  std::vector<std::vector<const Thought*>> groups;
  // The hash gives the groups in no fixed order, which does no harm: a thought has one title key,
  // so groups never share an id in the labels.
  for (auto group = byKey.begin(); group != byKey.end(); ++group)
    if (group->size() > 1) groups.push_back(std::move(*group));
  return groups;
}

DestinationContexts buildContexts(const Collection& library, bool includingTrashed, const ContextDateStyle& dates,
                                  const QSet<QString>* wanted) {
  DestinationContexts contexts;
  // A null `wanted` means the whole library. Workspaces are labelled in full either way, as
  // `wanted` names thoughts only.
  for (std::vector<const Thought*>& group :
       wanted ? sameTitledGroupsOf(*wanted, library, includingTrashed) : sameTitledGroups(library, includingTrashed))
    labelThoughtGroup(std::move(group), dates, contexts.thoughts);

  contexts.workspaces = savedWorkspaceLabels(library, includingTrashed);
  return contexts;
}

} // namespace

// Has to compare every field that grouping and labelling read: the title, whether it is trashed,
// the creation time and the import path. A label that starts to read another field needs it added
// here, or sameThoughtLabels reports stale labels as current. When something was trashed doesn't
// matter, only whether it is.
bool labelsReadAlike(const Thought& was, const Thought& is) {
  return was.title == is.title && was.trashed.has_value() == is.trashed.has_value() && was.created == is.created &&
         was.importedSource == is.importedSource;
}

// The caller passes the complete group; whether the titles really share a key isn't checked here.
// A single thought needs no label and gives an empty result.
QHash<QString, QString> sameTitleGroupLabels(std::vector<const Thought*> group, const ContextDateStyle& dates) {
  QHash<QString, QString> labels;
  if (group.size() > 1) labelThoughtGroup(std::move(group), dates, labels);
  return labels;
}

QHash<QString, QString> savedWorkspaceLabels(const Collection& library, bool includingTrashed) {
  QHash<QString, QString> labels;
  QHash<QString, std::vector<const QString*>> groups;
  library.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    // Unlike for thoughts, an empty title key is not skipped, so saved workspaces whose titles
    // have empty keys are numbered together.
    if (!workspace.saved || (workspace.trashed && !includingTrashed)) return;
    groups[DestinationContexts::key(workspace.title)].push_back(&id);
  });
  for (auto group = groups.begin(); group != groups.end(); ++group) {
    if (group->size() < 2) continue;
    // Sorting by id makes the numbers independent of the walk, but they are positions: when the
    // first of three leaves the group, the other two move down to 1 and 2.
    std::ranges::sort(*group, [](const QString* a, const QString* b) { return textLess(*a, *b); });
    for (std::size_t i = 0; i < group->size(); ++i)
      labels.insert(*(*group)[i], QStringLiteral("Workspace ") + QString::number(i + 1));
  }
  return labels;
}

// An added or removed thought counts as a difference even when its title is unique. False
// therefore means the labels may differ, while true means they do not.
bool DestinationContexts::sameThoughtLabels(const Collection::Thoughts& before, const Collection::Thoughts& after) {
  if (before == after) return true;
  bool same = true;
  Collection::Thoughts::diff(
      before, after, [&](const QString&, const Thought&) { same = false; },
      [&](const QString&, const Thought&) { same = false; },
      [&](const QString&, const Thought& was, const Thought& is) {
        if (!labelsReadAlike(was, is)) same = false;
      });
  return same;
}

QString DestinationContexts::key(QStringView text) {
  return titleKey(text);
}

std::vector<QString> DestinationContexts::folderChain(const Thought& thought) {
  if (!thought.importedSource || thought.importedSource->originalPath.isEmpty()) return {};
  // Empty parts are dropped, so leading or doubled slashes add no folder.
  // "Export-1a/Work/Plans/Page.md" loses its last piece and then the export folder, matched in any
  // letter case, which leaves [Work, Plans].
  QStringList pieces = thought.importedSource->originalPath.split(u'/', Qt::SkipEmptyParts);
  // The last piece is the page's own file.
  if (!pieces.isEmpty()) pieces.removeLast();
  std::vector<QString> chain;
  for (const QString& piece : pieces) {
    if (piece.toLower().startsWith(QStringLiteral("export-")) || piece == u"." || piece == u"..") continue;
    chain.push_back(withoutPageID(piece));
  }
  return chain;
}

DestinationContexts DestinationContexts::build(const Collection& library, bool includingTrashed,
                                               const ContextDateStyle& dates) {
  return buildContexts(library, includingTrashed, dates, nullptr);
}

DestinationContexts DestinationContexts::buildFor(const QSet<QString>& thoughtIDs, const Collection& library,
                                                  bool includingTrashed, const ContextDateStyle& dates) {
  return buildContexts(library, includingTrashed, dates, &thoughtIDs);
}

QString DestinationContexts::thoughtTitle(const QString& thoughtID, const Collection& library) const {
  // The name is read from the library passed in, the label from when this value was built, so both
  // should be of the same revision.
  const QString base = displayName(library, ContentRef::thought(thoughtID));
  const auto label = thoughts.constFind(thoughtID);
  return label == thoughts.constEnd() ? base : base + kSeparator + *label;
}

QString DestinationContexts::workspaceTitle(const QString& workspaceID, const Collection& library) const {
  QStringList parts;
  if (const Workspace* workspace = library.workspaces.find(workspaceID)) parts << workspace->title;
  if (const auto label = workspaces.constFind(workspaceID); label != workspaces.constEnd()) parts << *label;
  return parts.join(kSeparator);
}

} // namespace velmora
