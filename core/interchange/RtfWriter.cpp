/*
 * Builds the RTF in one byte array, in the order a reader needs it: fonts, colours, lists, then
 * the paragraphs. A first pass over the runs numbers the colours, because the table stands before
 * the text that refers to it. Plain paragraphs and table cells then share the same run writing,
 * which puts each run in its own group so that no formatting leaks into the next. Font, list and
 * colour numbers in the header must match those used later in the body.
 */
#include "core/interchange/RtfWriter.h"

#include <QHash>

#include <cmath>

namespace velmora {

namespace {

constexpr int kRtfCellWidth = 2000; // twips

void writeRtfText(QByteArray& out, QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == u'\t') {
      out += "\\tab ";
    } else if (u == 0x2028) {
      out += "\\line ";
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else if (u >= 0x20) {
      out += "\\u";
      // The number is signed 16-bit: 0xD83D is 55357 and is written as -10179.
      out += QByteArray::number(u > 0x7FFF ? int(u) - 0x10000 : int(u));
      // Ends the number; without it a digit after the character would be read as part of it.
      out += ' ';
    }
  }
}

class RtfWriter {
public:
  QByteArray write(const RichTextDocument& document) {
    for (const RichTextParagraph& paragraph : document.paragraphs)
      for (const RichTextRun& run : paragraph.runs)
        if (run.color && !colors_.contains(*run.color)) {
          // Numbers start at 1 because the table opens with a bare semicolon, the empty entry 0
          // for the default colour.
          const auto index = static_cast<int>(colorOrder_.size()) + 1;
          colors_.insert(*run.color, index);
          colorOrder_.push_back(*run.color);
        }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc0\\deff0"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fmodern\\fcharset0 Courier;}}\n";
    if (!colorOrder_.empty()) {
      out += "{\\colortbl;";
      for (const std::uint32_t color : colorOrder_)
        out += "\\red" + QByteArray::number((color >> 16) & 0xFF) + "\\green" +
               QByteArray::number((color >> 8) & 0xFF) + "\\blue" + QByteArray::number(color & 0xFF) + ';';
      out += "}\n";
    }
    out += "{\\*\\listtable";
    // List 1 has bullets and list 2 decimal numbers; writeParagraph() picks between them with \ls1
    // and \ls2.
    for (const int id : {1, 2}) {
      out += "{\\list\\listtemplateid" + QByteArray::number(id);
      for (int level = 0; level < 9; ++level)
        out += id == 1
                   ? "{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1{\\leveltext\\'01\\u8226 ;}{\\levelnumbers;}}"
                   : "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}";
      out += "\\listid" + QByteArray::number(id) + '}';
    }
    out += "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
           "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\n";

    const auto& paragraphs = document.paragraphs;
    // No step in the loop header: a plain paragraph moves i by one, a table moves it past all its
    // cells.
    for (std::size_t i = 0; i < paragraphs.size();) {
      if (!paragraphs[i].cell) {
        writeParagraph(out, paragraphs[i]);
        ++i;
        continue;
      }
      // One table: its rows, each up to the next change of row.
      const int table = paragraphs[i].cell->table;
      while (i < paragraphs.size() && paragraphs[i].cell && paragraphs[i].cell->table == table) {
        const int row = paragraphs[i].cell->row;
        std::size_t end = i;
        while (end < paragraphs.size() && paragraphs[end].cell && paragraphs[end].cell->table == table &&
               paragraphs[end].cell->row == row)
          ++end;
        out += "\\trowd";
        // Each \cellx gives a right edge: 2000, 4000, 6000 for three cells. Cells are placed by
        // their order in the row, not by a stored column.
        for (std::size_t cell = i; cell < end; ++cell)
          out += "\\cellx" + QByteArray::number(kRtfCellWidth * static_cast<int>(cell - i + 1));
        out += '\n';
        for (; i < end; ++i) {
          out += "\\pard\\plain\\intbl ";
          writeRuns(out, paragraphs[i]);
          out += "\\cell\n";
        }
        out += "\\row\n";
      }
      out += "\\pard\n";
    }
    out += '}';
    return out;
  }

private:
  void writeParagraph(QByteArray& out, const RichTextParagraph& paragraph) {
    // Clears what the paragraph before set, such as its list or table membership.
    out += "\\pard\\plain";
    if (paragraph.list)
      out += (paragraph.list->numbered ? "\\ls2\\ilvl" : "\\ls1\\ilvl") + QByteArray::number(paragraph.list->level);
    out += ' ';
    writeRuns(out, paragraph);
    out += "\\par\n";
  }

  void writeRuns(QByteArray& out, const RichTextParagraph& paragraph) {
    for (const RichTextRun& run : paragraph.runs) {
      if (run.attachment || run.text.isEmpty()) continue;
      if (run.link) {
        // The instruction comes before the result, as readRTF builds the link when it meets
        // \fldrslt.
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        writeRtfText(out, *run.link);
        out += "\"}}{\\fldrslt";
        writeRun(out, run);
        out += "}}";
      } else {
        writeRun(out, run);
      }
    }
  }

  void writeRun(QByteArray& out, const RichTextRun& run) {
    out += run.fixedPitch ? "{\\f1" : "{\\f0";
    if (run.bold) out += "\\b";
    if (run.italic) out += "\\i";
    if (run.underline) out += "\\ul";
    if (run.strikethrough) out += "\\strike";
    // Sizes are written in half points, so 10.5 becomes \fs21. The checks keep infinite, NaN and
    // huge values away from the conversion to int.
    if (run.pointSize && std::isfinite(*run.pointSize) && *run.pointSize > 0 && *run.pointSize < 1000)
      out += "\\fs" + QByteArray::number(static_cast<int>(std::lround(*run.pointSize * 2)));
    if (run.color) out += "\\cf" + QByteArray::number(colors_.value(*run.color));
    // Ends the last control word; otherwise \b followed by old would read as \bold.
    out += ' ';
    writeRtfText(out, run.text);
    out += '}';
  }

  QHash<std::uint32_t, int> colors_;
  std::vector<std::uint32_t> colorOrder_;
};

} // namespace

QByteArray writeRTF(const RichTextDocument& document) {
  // A new writer for each call, so colour numbers start at 1 again.
  return RtfWriter().write(document);
}

} // namespace velmora
