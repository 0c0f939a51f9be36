#pragma once
// Compact views of read blocks for the reader tests: one line per block,
// "kind indent [x] text", with U+2028 shown as "<LS>", so a failing
// expectation shows the whole document at a glance.

#include "core/model/Block.h"
#include "core/model/TextMark.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velmora::testing {

inline QString shown(QString text) {
  text.replace(QChar(0x2028), QStringLiteral("<LS>"));
  return text;
}

inline std::string outline(const std::vector<Block>& blocks) {
  QStringList lines;
  for (const Block& block : blocks) {
    QString line = QString::fromLatin1(rawString(block.kind)) + u' ' + QString::number(block.indent);
    if (block.checked) line += QStringLiteral(" [x]");
    line += QStringLiteral(" '") + shown(block.text) + u'\'';
    lines.push_back(line);
  }
  return lines.join(u'\n').toStdString();
}

struct MarkShape {
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool bold = false;
  bool italic = false;
  bool code = false;
  std::optional<QString> link = std::nullopt;
  bool strike = false;
};

inline TextMark markOf(const MarkShape& shape) {
  TextMark mark;
  mark.start = shape.start;
  mark.length = shape.length;
  mark.bold = shape.bold;
  mark.italic = shape.italic;
  mark.code = shape.code;
  mark.link = shape.link;
  if (shape.strike) mark.strikethrough = true;
  return mark;
}

inline std::vector<TextMark> marksOf(std::initializer_list<MarkShape> shapes) {
  std::vector<TextMark> marks;
  for (const MarkShape& shape : shapes) marks.push_back(markOf(shape));
  return marks;
}

// The set of adaptation texts a reader is expected to report.
inline std::set<QString> adaptations(std::initializer_list<QStringView> texts) {
  std::set<QString> set;
  for (QStringView text : texts) set.insert(text.toString());
  return set;
}

} // namespace velmora::testing

namespace velmora {
inline void PrintTo(const TextMark& mark, std::ostream* out) {
  *out << "{" << mark.start << "+" << mark.length << (mark.bold ? " bold" : "") << (mark.italic ? " italic" : "")
       << (mark.code ? " code" : "") << (mark.link ? " link=" + mark.link->toStdString() : "")
       << (mark.underline.value_or(false) ? " underline" : "") << (mark.strikethrough.value_or(false) ? " strike" : "")
       << (mark.color ? " color=" + std::string(rawString(*mark.color)) : "")
       << (mark.highlight ? " highlight=" + std::string(rawString(*mark.highlight)) : "") << "}";
}
} // namespace velmora
