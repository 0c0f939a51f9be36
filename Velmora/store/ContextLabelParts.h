#pragma once
// The parts DestinationContexts are made of, for a holder that follows the
// labels part by part (ListedContexts) instead of making them all again:
// what a thought's labels read, the labels of one group of thoughts sharing
// a title key, and the saved workspaces' labels.

#include "Velmora/store/DestinationContexts.h"

#include <QHash>
#include <QString>

#include <vector>

namespace velmora {

// Whether a thought's two values read alike to labels: the same title, the
// Trash or not, creation and imported page's place.
bool labelsReadAlike(const Thought& was, const Thought& is);

// The labels of one group of thoughts sharing a title key, by id; none for a
// group of one.
QHash<QString, QString> sameTitleGroupLabels(std::vector<const Thought*> group, const ContextDateStyle& dates);

// The saved workspaces' labels alone (they never read the thoughts).
QHash<QString, QString> savedWorkspaceLabels(const Collection& library, bool includingTrashed);

} // namespace velmora
