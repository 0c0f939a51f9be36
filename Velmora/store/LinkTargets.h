#pragma once
// Links that point back into the library: "velmora://thought/<id>" and the
// web address an imported page had at its source. importedThought() is the
// thought such a link opens; localWritingLinkTitle() the title shown for it
// by chips, the link popover and the chips' accessibility help.
//
// Pure functions over the library value; an imported page is found by the
// page id its address carries (NotionImportLookup), so every caller sees
// imported pages the same way.

#ifndef Q_MOC_RUN
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Thought.h"
#endif

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora::LinkTargets {

// The thought id of an internal thought link LinkAddress::url accepts (one
// UUID path component, no user, port, query or fragment); nothing otherwise.
std::optional<QString> internalThoughtID(QStringView link);

// An available thought for an internal thought link; for any other address
// the imported page's thought while it is not in the Trash.
std::optional<ContentRef> importedThought(const Collection& library, QStringView link);

// For an internal thought link: the thought's title (generated title, else a
// 72-character preview, else "Untitled thought"), with " · in Trash" when it
// is trashed, or "Unavailable thought" when the library lacks it. For an
// imported page's address the title of its thought. Nothing otherwise.
std::optional<QString> localWritingLinkTitle(const Collection& library, QStringView link);

inline constexpr QStringView kTrashSuffix = u" · in Trash";
inline constexpr QStringView kUnavailableThought = u"Unavailable thought";

} // namespace velmora::LinkTargets
