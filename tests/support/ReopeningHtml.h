#pragma once
// HTML that leaves its formatting open and closes it out of order, as pages
// copied from some editors do, about `bytes` long: every paragraph opens a
// colour and an underline it never closes, which the parser reopens in each
// later paragraph (three alike at most), and its 200 words go bold, bold
// italic, italic and plain by turns, each end tag out of order, so the
// parser reopens the formatting it cut short: a mark every word or two,
// hundreds in each paragraph. Paragraph n's last words are "plain 199".

#include <QByteArray>

namespace velmora::testing {

inline constexpr int kReopeningWordsPerParagraph = 200;

inline QByteArray reopeningHtml(qsizetype bytes) {
  QByteArray html;
  for (int paragraph = 0; html.size() < bytes; ++paragraph) {
    html += "<p><font color=\"#" + QByteArray::number(100 + paragraph % 3) + "\"><u>";
    for (int word = 0; word < kReopeningWordsPerParagraph; ++word) {
      const QByteArray n = QByteArray::number(word);
      html += "<b>bold " + n + " <i>both " + n + " </b>italic " + n + " </i>plain " + n + " ";
    }
    html += "</p>";
  }
  return html;
}

} // namespace velmora::testing
