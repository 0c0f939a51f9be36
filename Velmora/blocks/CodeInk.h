#pragma once
// The colour of a highlighter scope. The scope's first word after removing
// every "hljs-" ("hljs-title function_" is "title") picks one of seven
// colour pairs, one for the light and one for the dark appearance; any other
// word is drawn in the label colour. Qt's colours do not follow the
// appearance by themselves, so the caller resolves again when it changes.

#include "Velmora/editor/document/EditorAppearance.h"

#include <QColor>
#include <QString>

namespace velmora::CodeInk {

QColor color(const QString& scope, const EditorAppearance& appearance);

} // namespace velmora::CodeInk
