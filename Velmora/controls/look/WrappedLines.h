#pragma once
// A row's text as lines: wrapped at word boundaries (anywhere inside a word
// too long for a line) to a width, at most a number of lines, the last one
// ending in "…" when text remains. Line breaks inside the text read as
// spaces: a row shows one paragraph.

#include <QFont>
#include <QString>
#include <QStringList>

namespace velmora {

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

} // namespace velmora
