#pragma once
// What a paste's content reads as, from copies of what was offered, in the
// paste's order of precedence: the editor's own blocks (with fresh ids and
// date chips), HTML up to the parse limit, RTF, then text (tab-separated
// rows, Markdown blocks, or the text as it is; above the parse limit it is
// never parsed). Reading is the costly part of a paste and touches nothing
// but its copies, so a large offer is read on a worker and the paste goes on
// with the reading when it comes back (EditorClipboard).
//
// PasteOffer::of() runs on the GUI thread (it reads the clipboard's data);
// readPaste() anywhere.

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/RichTextDocument.h"
#include "core/model/Block.h"
#include "core/model/SimpleTables.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QMimeData;

namespace velmora {

struct PasteOffer {
  QByteArray ownBlocks;
  std::optional<QString> html;
  std::optional<QByteArray> richText;
  // The Markdown flavour's text, else the plain text's.
  std::optional<QString> text;
  bool markdownOffered = false;
  bool filesOffered = false;

  static PasteOffer of(const QMimeData& source);
  // How many bytes reading it may go through: what decides whether it is
  // read off the GUI thread.
  qsizetype size() const;
};

struct PasteReading {
  struct Blocks {
    std::vector<Block> blocks;
    bool preferInline = false;
    // What the notice becomes once they are pasted; none for the editor's
    // own blocks, which leave the notice as it is.
    std::optional<std::optional<QString>> notice;
  };
  struct RichText {
    RichTextDocument document;
  };
  struct Text {
    // Line ends normalised.
    QString text;
    // Rows of two or more cells each, all alike, when the text holds a tab:
    // a table if the caret is in a cell or every row's first cell is filled.
    std::optional<TableRows> rows;
    bool firstCellsFilled = false;
    // Above the parse limit: kept as it is, with the notice that says so.
    bool tooLargeToParse = false;
    // Markdown blocks, when the text reads as Markdown.
    std::optional<Blocks> markdown;
  };
  struct FilesOnly {};
  // The editor's own blocks or rich text that couldn't be read, alone.
  struct Unreadable {};
  // HTML above the parse limit, with no text beside it to paste instead.
  struct TooLarge {};
  std::variant<std::monostate, Blocks, RichText, Text, FilesOnly, Unreadable, TooLarge> content;
};

PasteReading readPaste(const PasteOffer& offer);

// The offered string of a type, or none (GUI thread).
std::optional<QString> offeredString(const QMimeData& source, const QString& type);

} // namespace velmora
