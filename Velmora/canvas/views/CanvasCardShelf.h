#pragma once
// The laid-out cards of canvases that went away, kept for the program's run
// so a workspace shown again (or another showing the same writing) lays
// out none of them again. A card is taken back only for the very face and
// appearance it was made for: an edit to its writing or its reading makes
// another face, measured afresh. The most recently shelved are kept, and
// their pictures while they are small.

#include "Velmora/canvas/views/CanvasCardPicture.h"

#include <QMultiHash>
#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace velmora {

class AppStore;

class CanvasCardShelf final : public QObject {
  Q_OBJECT
public:
  static constexpr std::size_t kCards = 600;
  static constexpr qint64 kPictureBytes = 16 << 20;

  // The shelf of the store's canvases.
  static CanvasCardShelf& of(AppStore& store);

  // Keeps the cards of a canvas that went away.
  void put(std::vector<std::unique_ptr<CanvasCardPicture>> cards);
  // The card shelved for this face and appearance, off the shelf, or none.
  std::unique_ptr<CanvasCardPicture> take(const CanvasCardFace& face, Appearance appearance);
  void clear();
  std::size_t size() const { return cards_.size(); }

private:
  explicit CanvasCardShelf(QObject* parent) : QObject(parent) {}
  // By when they were shelved, the oldest first.
  using Cards = std::map<std::uint64_t, std::unique_ptr<CanvasCardPicture>>;
  std::unique_ptr<CanvasCardPicture> takeOut(Cards::iterator shelved);

  Cards cards_;
  QMultiHash<QString, std::uint64_t> byID_;
  std::uint64_t next_ = 0;
};

} // namespace velmora
