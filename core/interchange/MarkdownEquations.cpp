#include "core/interchange/MarkdownEquations.h"

#include "core/interchange/MarkdownTree.h"

#include <QStringView>

#include <vector>

namespace velmora {

namespace {

bool isDollarLine(QStringView line) {
  if (!line.startsWith(u"$$")) return false;
  for (QChar c : line.sliced(2))
    if (c != u' ' && c != u'\t') return false;
  return true;
}

QString escaped(QStringView latex) {
  QString text = latex.toString();
  text.replace(u'&', QStringLiteral("&amp;"));
  text.replace(u'<', QStringLiteral("&lt;"));
  text.replace(u'>', QStringLiteral("&gt;"));
  text.replace(u'"', QStringLiteral("&quot;"));
  return text;
}

// Which lines (0-based) lie inside code blocks of the parsed text.
std::vector<bool> codeLines(const QString& markdown, const std::vector<QStringView>& lines) {
  const qsizetype lineCount = static_cast<qsizetype>(lines.size());
  std::vector<bool> inCode(lines.size(), false);
  const MarkdownTree tree = MarkdownTree::parse(markdown.toUtf8());
  // Code blocks sit at any block depth; inline nodes are never entered.
  std::vector<MarkdownNode> stack{tree.document()};
  while (!stack.empty()) {
    const MarkdownNode node = stack.back();
    stack.pop_back();
    switch (node.kind()) {
    case MarkdownNodeKind::codeBlock:
      // A fence closed by the end of its container reports the line that
      // ended it as its last; that line (a "$$" line, say) is not code.
      for (int line = node.startLine(); line <= node.endLine() && line <= lineCount; ++line) {
        if (line < 1) continue;
        const std::size_t index = static_cast<std::size_t>(line - 1);
        if (line == node.endLine() && line > node.startLine() && isDollarLine(lines[index])) continue;
        inCode[index] = true;
      }
      break;
    case MarkdownNodeKind::document:
    case MarkdownNodeKind::blockQuote:
    case MarkdownNodeKind::list:
    case MarkdownNodeKind::item:
      for (MarkdownNode child = node.firstChild(); child; child = child.next()) stack.push_back(child);
      break;
    default: break;
    }
  }
  return inCode;
}

} // namespace

QString withEquationBlocks(const QString& markdown) {
  // Lines as (start, length), empty lines included.
  std::vector<QStringView> lines;
  std::vector<qsizetype> starts;
  for (qsizetype start = 0;;) {
    const qsizetype end = markdown.indexOf(u'\n', start);
    starts.push_back(start);
    lines.push_back(QStringView(markdown).sliced(start, (end < 0 ? markdown.size() : end) - start));
    if (end < 0) break;
    start = end + 1;
  }
  std::vector<std::size_t> dollarLines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isDollarLine(lines[i])) dollarLines.push_back(i);
  if (dollarLines.size() < 2) return markdown; // no equation can close

  const std::vector<bool> inCode = codeLines(markdown, lines);
  QString out;
  out.reserve(markdown.size() + 64);
  std::size_t i = 0;
  std::size_t nextDollar = 0; // index into dollarLines
  while (i < lines.size()) {
    if (isDollarLine(lines[i]) && !inCode[i]) {
      while (nextDollar < dollarLines.size() && dollarLines[nextDollar] < i + 2) ++nextDollar;
      if (nextDollar < dollarLines.size()) {
        const std::size_t close = dollarLines[nextDollar];
        const qsizetype from = starts[i + 1];
        const qsizetype to = starts[close - 1] + lines[close - 1].size();
        out += QStringLiteral("<div data-velmora-equation=\"true\">");
        out += escaped(QStringView(markdown).sliced(from, to - from));
        out += QStringLiteral("</div>\n");
        i = close;
        // The closing line's own line break follows, as it did.
        if (i + 1 < lines.size()) out += u'\n';
        ++i;
        continue;
      }
    }
    out += lines[i];
    if (i + 1 < lines.size()) out += u'\n';
    ++i;
  }
  return out;
}

} // namespace velmora
