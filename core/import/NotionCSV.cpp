/*
 * Parses CSV with a small state machine fed one grapheme at a time. rows() strips the byte order
 * mark, passes the graphemes with their running position to Reader::character(), and settles the
 * end of the text itself. The reader gathers a field, moves it into the current row and moves
 * finished rows into the result. The first error stops the feed, and the rows read until then are
 * not returned.
 */
#include "core/import/NotionCSV.h"

#include "core/foundation/Graphemes.h"

namespace velmora::NotionCSV {

namespace {

const QString kInvalidQuote = QStringLiteral("This CSV has an invalid quoted value.");
const QString kOpenQuote = QStringLiteral("This CSV ends inside a quoted value.");

// Computes the UTF-8 size without encoding. Each half of a surrogate pair counts 2, which gives
// the 4 bytes of the whole character; "é" counts 2 and "€" counts 3.
qsizetype utf8Length(QStringView text) {
  qsizetype bytes = 0;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : QChar::isSurrogate(unit) ? 2 : 3;
  }
  return bytes;
}

struct Reader {
  QString field;
  qsizetype fieldBytes = 0;
  std::vector<QString> row;
  Rows finished;
  bool inQuotes = false;
  bool afterQuote = false;
  // A quotation mark met inside quotes whose meaning the next character decides.
  bool pendingQuote = false;
  std::optional<NotionImportError> error;

  void append(QStringView text) {
    field.append(text);
    fieldBytes += utf8Length(text);
  }
  void endField() {
    row.push_back(std::move(field));
    // A moved-from string has no guaranteed content, so the field is set to empty explicitly; the
    // opening-quote test relies on that.
    field = QString();
    fieldBytes = 0;
    afterQuote = false;
  }
  void endRow() {
    endField();
    finished.push_back(std::move(row));
    row = {};
  }
  void sizeTest(qsizetype position) {
    if (position % 1024 != 0 || error) return;
    if (fieldBytes > kMaximumFieldBytes || qsizetype(row.size()) > kMaximumFields ||
        qsizetype(finished.size()) > kMaximumRows)
      error = NotionImportError::tooLarge();
  }

  // One character outside quotes.
  void outside(QStringView c) {
    if (c == u",") {
      endField();
    } else if (c == u"\n" || c == u"\r" || c == u"\r\n") {
      endRow();
    } else if (c == u"\"") {
      if (field.isEmpty() && !afterQuote)
        inQuotes = true;
      else
        error = NotionImportError::message(kInvalidQuote);
    } else if (afterQuote) {
      error = NotionImportError::message(kInvalidQuote);
    } else {
      append(c);
    }
  }

  // A quotation mark inside quotes is held back until the next character arrives. In "a""b" the
  // second mark is held, the third makes the pair one literal mark, and the last is held until
  // rows() finds the text at its end, giving the field a"b.
  void character(QStringView c, qsizetype position) {
    if (pendingQuote) {
      pendingQuote = false;
      if (c == u"\"") {
        append(c);
        sizeTest(position);
        return;
      }
      // The quotation mark before closed the section.
      inQuotes = false;
      afterQuote = true;
      // Makes up the size test skipped while the mark was pending, at the mark's own position and
      // before the current character can end the field or row.
      sizeTest(position - 1);
      if (error) return;
      outside(c);
    } else if (inQuotes) {
      if (c == u"\"")
        pendingQuote = true;
      else
        append(c);
      if (pendingQuote) return; // tested once its meaning is known
    } else {
      outside(c);
    }
    if (!error) sizeTest(position);
  }
};

} // namespace

std::expected<Rows, NotionImportError> rows(QStringView text) {
  if (text.startsWith(QChar(0xFEFF))) text = text.sliced(1);
  Reader reader;
  qsizetype position = 0;
  // The position counts graphemes, not UTF-16 units, so CR LF advances it by one. Returning false
  // ends the walk.
  forEachGrapheme(text, [&](qsizetype start, qsizetype length) {
    reader.character(text.sliced(start, length), position++);
    return !reader.error;
  });
  if (reader.error) return std::unexpected(*reader.error);
  if (reader.pendingQuote) {
    // A quotation mark standing last closes the section.
    reader.pendingQuote = false;
    reader.inQuotes = false;
    reader.afterQuote = true;
    reader.sizeTest(position - 1);
    if (reader.error) return std::unexpected(*reader.error);
  }
  if (reader.inQuotes) return std::unexpected(NotionImportError::message(kOpenQuote));
  // Ends a last row that has no line break. "a," still owes its second, empty field because the
  // row is not empty; a text of just two quotation marks owes one empty field, known only by
  // afterQuote. After a final line break all three tests are false and no row is added.
  if (!reader.field.isEmpty() || !reader.row.empty() || reader.afterQuote) reader.endRow();
  return std::move(reader.finished);
}

} // namespace velmora::NotionCSV
