#pragma once
// The cells that draw embedded blocks in a text document: a rounded card
// with a thumbnail for images, PDFs and videos, a file card for files, audio
// and bookmarks, the list of headings of a table of contents, and a
// placeholder with a status line while there is nothing to show. Each block
// is one U+FFFC character; the cell's state (status line, thumbnail request,
// retry time) lives in a side table by block id and starts afresh when the
// block the text shows changes. Sizes are simple arithmetic
// (WritingMediaLayout); thumbnails come from the shared preview cache, asked
// at most once at a time per cell and not again within a minute of a
// failure. Equations are typeset by the shared equation renderer: a cell
// takes its no-image size until its image arrives, then that one character
// is laid out again.
//
// Installed on a document beside the editor's object painter, which hands
// it every embedded block. GUI thread only.

#ifndef Q_MOC_RUN
#include "Velmora/blocks/WritingPreviewCache.h"

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextObjectInterface>

#include <functional>
#include <limits>
#include <optional>

class QTextDocument;

namespace velmora {

struct EditorObject;
class WritingEquationRenderer;

class WritingMediaCells final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
public:
  // The state of one block's cell.
  struct Cell {
    Block block;
    std::optional<QString> status;
    bool requesting = false;
    Timestamp nextAttempt{-std::numeric_limits<double>::infinity()};
    // The preview cache's key of the last request; empty before one.
    QString previewKey;
    // What the equation last showed (said once each in the log).
    QString equationShown;
  };

  // Draws the embedded blocks of `document` from now on (a child of it).
  static WritingMediaCells* install(QTextDocument& document, const Clock& clock);
  static WritingMediaCells* of(const QTextDocument* document);

  WritingMediaCells(QTextDocument& document, const Clock& clock);

  // Where files are looked up and thumbnails come from, the drawing mode,
  // and what to call when a thumbnail request was answered (a redraw).
  // Every cell may ask again at once; a cell whose stored file is missing
  // shows "Waiting for file…".
  void prepare(WritingPreviewCache* previews, std::optional<WritingAssetStore> assets, bool compact,
               std::function<void()> changed);
  // The same again, then one change call: an attachment arrived.
  void prepareAgain();
  // Equations typeset by `equations` (none: their source stands in), drawn
  // in the dark look while `dark` says so; the renderer must outlive the
  // cells or be given back as none first.
  void setEquations(WritingEquationRenderer* equations, std::function<bool()> dark);

  // The status line of a block's cell (shown by its placeholder).
  void setStatus(const QString& blockID, std::optional<QString> status);
  std::optional<QString> status(const QString& blockID) const;
  const Cell* cell(const QString& blockID) const;
  bool compact() const { return compact_; }

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

private:
  Cell& cellFor(const EditorObject& object);
  void prepareCell(Cell& cell) const;
  void requestPreview(Cell& cell);
  QImage previewOf(const Cell& cell) const;
  // The typeset image or error of an equation's text arrived.
  void equationRendered(const QString& key);

  const Clock& clock_;
  QPointer<WritingPreviewCache> previews_;
  std::optional<WritingAssetStore> assets_;
  bool compact_ = false;
  std::function<void()> changed_;
  QHash<QString, Cell> cells_;
  QPointer<WritingEquationRenderer> equations_;
  std::function<bool()> darkEquations_;
  QMetaObject::Connection equationsRendered_;
};

} // namespace velmora
