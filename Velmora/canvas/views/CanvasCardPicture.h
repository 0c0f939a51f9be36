#pragma once
// One card as the canvas draws it, in canvas points at width 300: the title
// (unless it repeats the first line, or a focus passage shows), then the
// focus passage chosen for the workspace, or else the model's overview of a
// long thought, or else the beginning of the writing, in the editor's
// typography scaled to 0.8125, without links, ending after its last whole
// line within 216 points (twelve blocks at most, each cut to 2,400
// characters, tables to 16 rows of 8 cells); the footer row (where
// the writing comes from or the overview's state, with "Retry overview"
// after a failed reading, and "Open thought"), and for a card not kept the
// action row ("Why suggested" or "Not added", add, dismiss).
// Measured once per content change; the preview document is laid out only
// when the card is first drawn or measured, and holds only the blocks that
// can show. Given media, embedded blocks are
// drawn by the editor's media cells in their compact sizes; a thumbnail is
// asked for only when the card is drawn.

#include "Velmora/canvas/CanvasCardFocus.h"
#include "Velmora/canvas/CanvasPreviewContent.h"
#include "Velmora/canvas/views/CanvasPreviewMarks.h"
#include "Velmora/controls/look/ControlPalette.h"
#include "core/model/Card.h"
#include "core/storage/WritingAssetStore.h"

#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextDocument;

namespace velmora {

class CanvasCardPicture;
class Clock;
class DocumentEditorText;
class WritingEquationRenderer;
class WritingMediaCells;
class WritingPreviewCache;

// Where a canvas's cards find the thumbnails, attachment files and typeset
// equations of their embedded blocks, shared by all of them. The cache, the
// renderer and the clock must outlive the cards.
struct CanvasCardMedia {
  const Clock* clock = nullptr;
  WritingPreviewCache* previews = nullptr;
  std::optional<WritingAssetStore> assets;
  WritingEquationRenderer* equations = nullptr;
  // A card was drawn anew after a thumbnail or an equation arrived (later,
  // from the event loop); `resized` when its size changed with it.
  std::function<void(const CanvasCardPicture& card, bool resized)> changed;

  // Something to draw embedded blocks with: files with their thumbnails, or
  // equations.
  bool drawsMedia() const { return clock && ((previews && assets) || equations); }
  // Whether cards draw their embedded blocks the same with `other`.
  bool sameSources(const CanvasCardMedia& other) const {
    const auto folder = [](const std::optional<WritingAssetStore>& a) { return a ? a->directory() : QString(); };
    return clock == other.clock && previews == other.previews && equations == other.equations &&
           assets.has_value() == other.assets.has_value() && folder(assets) == folder(other.assets);
  }
};

// The shadow and the paper of cards, drawn once per card height at a zoom
// and copied under each card's writing: most cards are as tall as the
// preview allows. Kept for the latest zooms, so a zoom back to one drawn
// a moment ago draws none again.
class CanvasCardBackdrops {
public:
  // The backdrop of a card of `size` points at `scale` device pixels a point,
  // sized as the card's picture (the card grown by the shadow margin); with
  // `border`, the border of a card at rest drawn over the paper (in the
  // stronger ink for increased contrast).
  struct Kind {
    Appearance appearance = Appearance::light;
    bool border = false;
    bool increasedContrast = false;
    auto operator<=>(const Kind&) const = default;
  };
  const QPixmap& backdrop(QSizeF size, double scale, Kind kind);
  // The backdrop if one is kept, drawing none.
  const QPixmap* kept(QSizeF size, double scale, Kind kind) const;

  static constexpr std::size_t kScales = 6;
  static constexpr qint64 kEarlierScalesBytes = 16 << 20;

private:
  struct AtScale {
    double scale = 0;
    std::map<std::pair<double, Kind>, QPixmap> drawn;
  };
  // The most recent scale first.
  std::vector<AtScale> scales_;
};

struct CanvasCardFace {
  ContentRef ref;
  bool kept = false;
  bool suggested = false;
  std::optional<QString> title;
  CanvasPreviewContent preview;
  // The footer's source line ("In “…”" for a block card, "From “…”" for a
  // thought showing a passage), the overview's state, or nothing.
  QString status;
  QString statusHelp;
  // The passage of a long thought chosen for this workspace, shown alone.
  std::optional<Block> passage;
  // The model's overview of the whole thought, shown instead of its writing.
  std::optional<QString> overview;
  // Why the last reading failed: the footer offers "Retry overview".
  std::optional<QString> failure;
  // The titles of the preview's link chips that point into the library, by
  // address: such a chip shows its thought's title, as in the editor.
  QHash<QString, QString> linkTitles;

  friend bool operator==(const CanvasCardFace&, const CanvasCardFace&) = default;
};

// A text of a card that reads on its own to assistive technology and has
// its own help: the preview of the writing (a group read block by block),
// the model's overview in its place, the footer's status line and, on a
// card not kept, "Not added".
struct CanvasCardText {
  enum class Kind { preview, overview, status, notAdded };
  Kind kind = Kind::preview;
  QString name;
  QString help;
  // Relative to the card's top-left corner.
  QRectF rect;

  friend bool operator==(const CanvasCardText&, const CanvasCardText&) = default;
};

// How a card is drawn around its face.
struct CanvasCardLook {
  Appearance appearance = Appearance::light;
  bool increasedContrast = false;
  bool selected = false;
  bool connectionEnd = false;
  bool hovered = false;
  // How far the border has gone from the other hover state's opacity to
  // this one's (the hover fades in and out; 1 once it has arrived).
  double hoverBlend = 1;
  bool windowActive = true;
  bool focusRing = false;
  std::optional<CardButton> hoveredButton;
  std::optional<CardButton> pressedButton;
  // The button the keyboard is on: it gets the focus ring instead of the card.
  std::optional<CardButton> focusedButton;
  bool readOnly = false;
};

class CanvasCardPicture {
public:
  static constexpr double kWidth = 300;
  static constexpr double kPadding = 24;
  static constexpr double kPreviewScale = 0.8125;
  static constexpr double kPreviewLimit = 216;

  CanvasCardPicture(CanvasCardFace face, Appearance appearance);
  ~CanvasCardPicture();

  const CanvasCardFace& face() const { return face_; }
  Appearance appearance() const { return appearance_; }
  // Embedded blocks are drawn by the media cells over `media` (without it,
  // as plain boxes). A card already laid out takes the cells and its new
  // size at once.
  void setMedia(std::shared_ptr<const CanvasCardMedia> media);
  // An attachment arrived: the cells look for their files again and the card
  // is drawn anew.
  void prepareMediaAgain();
  // Lays the preview out from every shown block, not only those that can
  // show (read by tests: the card must look the same either way).
  void layOutEveryBlock() {
    wholeWriting_ = true;
    laidOut_ = false;
    dropPicture();
  }
  // The cells drawing the embedded blocks, once laid out with media.
  WritingMediaCells* mediaCells() const;
  // How assistive technology reads the preview now: "Thought preview" until
  // the card's writing is first laid out (drawn or measured), then one line
  // per block ("Write a thought…" when there is nothing). Lays nothing out.
  const QString& previewLabel() const { return previewLabel_; }
  // The height of the writing shown, in card points.
  double previewHeight() const {
    layOut();
    return previewHeight_;
  }
  // The desktop asks for increased contrast: the preview's check boxes are
  // outlined more strongly.
  void setIncreasedContrast(bool on) {
    if (on != increasedContrast_) dropPicture();
    increasedContrast_ = on;
  }
  // The card's size in canvas points.
  QSizeF size() const;
  // Draws the card with its top-left corner at the origin: its body, then
  // what changes with the pointer and the selection.
  void paint(QPainter& painter, const CanvasCardLook& look) const;
  // The shadow, the paper and the writing, without what changes with the
  // pointer or the selection, around the card's rectangle grown by the
  // shadow margin.
  void paintBody(QPainter& painter, Appearance appearance, bool readOnly) const;
  // The hovered or pressed button, the border and the focus ring.
  void paintOverlay(QPainter& painter, const CanvasCardLook& look) const;
  // The card without its writing, drawn while its picture is yet to be
  // made: the backdrop its picture will be drawn over (the shadow, the paper
  // and, for a kept card at rest, its border), at `scale` device pixels a
  // point, device pixel ratio 1: drawn if need be when `make`, else only
  // when one is kept.
  const QPixmap* blank(double scale, CanvasCardBackdrops& backdrops, bool restingBorder, bool make) const;
  // The same drawn as shapes, without a border, where no backdrop is kept:
  // a backdrop of a new height costs about what the card's writing does.
  void paintBlank(QPainter& painter) const;
  // Whether a card in this look shows nothing over its body but its border
  // at rest, which its picture may hold.
  static bool atRest(const CanvasCardLook& look);
  // The body drawn at `scale` device pixels per canvas point over the
  // backdrop of its size, kept until the library's read-only state changes;
  // its device pixel ratio is `ratio`. So a pan frame copies pictures
  // instead of laying out text. Pictures at the last few scales are kept,
  // so a zoom back to one of them draws nothing again. With
  // `restingBorder`, the border of a card at rest is drawn over the body,
  // so most cards draw nothing over their pictures.
  const QPixmap& picture(double scale, double ratio, bool readOnly, CanvasCardBackdrops& backdrops,
                         bool restingBorder = false) const;
  bool hasPicture() const { return !pictures_.empty(); }
  // Whether picture() would not draw anew for these.
  bool hasPictureFor(double scale, bool readOnly, bool restingBorder = false) const;
  // A kept picture to stand in, scaled, while a zoom moves: the one at
  // `scale` if kept, else the nearest larger one (scaled down it stays
  // sharp), else the nearest smaller one. Draws nothing.
  struct KeptPicture {
    const QPixmap* pixels = nullptr;
    double scale = 0;
  };
  std::optional<KeptPicture> nearestPicture(double scale, bool readOnly, bool restingBorder = false) const;
  void dropPicture() const { pictures_.clear(); }
  // The bytes of the pictures kept, of those at scales other than `scale`,
  // and dropping these.
  qint64 pictureBytes() const;
  qint64 otherPictureBytes(double scale) const;
  void dropOtherPictures(double scale) const;
  static constexpr std::size_t kPictureScales = 6;
  // The frame the card was last drawn in, for keeping only recent pictures.
  mutable std::uint64_t lastFrame = 0;
  static constexpr double kShadowMargin = 14;
  // A painted button's rectangle relative to the card's top-left corner, or
  // none when the card has no such button.
  std::optional<QRectF> buttonRect(CardButton button) const;
  // The buttons the card shows.
  std::vector<CardButton> buttons() const;
  // The card's texts, in reading order.
  std::vector<CanvasCardText> texts() const;
  static QString buttonTitle(CardButton button, const CanvasCardFace& face);
  static QString buttonHelp(CardButton button, const CanvasCardFace& face);
  // The list numbers, bullets, check boxes and other marks drawn beside the
  // preview's blocks, in preview coordinates.
  const std::vector<CanvasPreviewMark>& previewMarks() const {
    layOut();
    return marks_;
  }
  // The card's border opacity for its state.
  static double borderOpacity(const CanvasCardLook& look);
  // What the preview's link chips show, in writing order, as far as the
  // writing is laid out.
  QStringList chipLabels() const;

private:
  // The body over its shadow and paper, clipped to the card's shape.
  void paintWriting(QPainter& painter, Appearance appearance, bool readOnly) const;
  void layOut() const;
  // Lays out the preview's first `count` blocks, more while none of their
  // lines ends below the preview, then measures it.
  void layOutWriting(std::size_t count) const;
  // Gives the preview document the media cells when it shows embedded blocks.
  void installMedia() const;
  // The preview's height and marks from its laid-out document, then the card's size.
  void measurePreview() const;
  void measureCard() const;
  // The cells said a thumbnail or an equation arrived: measured and drawn
  // again once the current drawing is done.
  void mediaChanged() const;

  CanvasCardFace face_;
  Appearance appearance_;
  bool increasedContrast_ = false;
  std::shared_ptr<const CanvasCardMedia> media_;
  mutable std::unique_ptr<QTextDocument> document_;
  // The writing as the editor's text over document_, gone before it.
  mutable std::unique_ptr<DocumentEditorText> text_;
  mutable bool mediaChangeQueued_ = false;
  mutable bool laidOut_ = false;
  // How many of the shown blocks the document holds: those that can show.
  mutable std::size_t laidOutBlocks_ = 0;
  // Every shown block is laid out, once embedded blocks that took other
  // sizes drew up writing that had been left out.
  mutable bool wholeWriting_ = false;
  mutable double titleHeight_ = 0;
  mutable std::optional<QString> shownTitle_;
  mutable CanvasPreviewContent shownPreview_;
  mutable QString previewLabel_ = QStringLiteral("Thought preview");
  mutable QStringList overviewLines_;
  mutable double previewHeight_ = 0;
  mutable std::vector<CanvasPreviewMark> marks_;
  mutable QSizeF size_;
  struct Picture {
    QPixmap pixels;
    double scale = 0;
    bool readOnly = false;
    bool border = false;
  };
  // The most recently used last.
  mutable std::vector<Picture> pictures_;
};

} // namespace velmora
