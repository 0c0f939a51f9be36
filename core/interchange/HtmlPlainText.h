#pragma once
// The words of HTML that is too deep to read as a tree: its text without its
// tags, in one linear pass that builds no tree.
//
// Tags, comments, doctypes and processing instructions are dropped, and so
// is the content of elements that hold no reader's text (script, style,
// template, title, noscript, iframe, noembed, noframes). Block-level tags
// and <br> end a line; <td> and <th> put a space between cells; other white
// space runs become one space. Character references are decoded as the HTML
// parser decodes them in text (it reads the text once the tags are gone, so
// nothing nests). The lines come back trimmed, empty ones left out.
// Pure.

#include <QByteArrayView>
#include <QStringList>

namespace velmora {

QStringList plainTextLinesOfHTML(QByteArrayView utf8);

} // namespace velmora
