#pragma once
// The folded (collapsed) toggles of a piece of writing, as the saved
// presentation records them under the writing's key ("t:" or "b:" and the
// id). Editors read them when they start showing the writing.

#include "core/model/ContentRef.h"

#include <QSet>
#include <QString>

namespace velmora {

class AppStore;

QSet<QString> foldedBlocks(const AppStore& store, const ContentRef& ref);

} // namespace velmora
