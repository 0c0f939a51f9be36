/*
 * Holds card pictures in a map ordered by an ever-growing serial, beside an index from content id
 * to serials. put() and takeOut() change both together, so neither names a card the other lacks.
 * The lowest serial is the oldest card, the first to go beyond kCards.
 */
#include "Velmora/canvas/views/CanvasCardShelf.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

CanvasCardShelf& CanvasCardShelf::of(AppStore& store) {
  if (auto* existing = store.findChild<CanvasCardShelf*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new CanvasCardShelf(&store);
}

void CanvasCardShelf::put(std::vector<std::unique_ptr<CanvasCardPicture>> cards) {
  // Pictures may have gone while their cards were shelved: counted afresh.
  qint64 pictureBytes = 0;
  for (const auto& [serial, card] : cards_) pictureBytes += card->pictureBytes();
  for (std::unique_ptr<CanvasCardPicture>& card : cards) {
    // A card over the budget stays shelved without its pictures: with 10 MB counted of 16, one of
    // 7 MB is stripped, and one of 5 MB after it still keeps its own.
    if (pictureBytes + card->pictureBytes() > kPictureBytes) card->dropPicture();
    pictureBytes += card->pictureBytes();
    card->lastFrame = 0;
    const std::uint64_t serial = next_++;
    byID_.insert(card->face().ref.id(), serial);
    cards_.emplace(serial, std::move(card));
  }
  while (cards_.size() > kCards) takeOut(cards_.begin());
}

std::unique_ptr<CanvasCardPicture> CanvasCardShelf::take(const CanvasCardFace& face, Appearance appearance) {
  for (const std::uint64_t serial : byID_.values(face.ref.id())) {
    const auto shelved = cards_.find(serial);
    if (shelved == cards_.end() || shelved->second->appearance() != appearance || shelved->second->face() != face)
      continue;
    return takeOut(shelved);
  }
  return nullptr;
}

std::unique_ptr<CanvasCardPicture> CanvasCardShelf::takeOut(Cards::iterator shelved) {
  std::unique_ptr<CanvasCardPicture> card = std::move(shelved->second);
  // Needs the serial from the iterator, so it comes before the erase.
  byID_.remove(card->face().ref.id(), shelved->first);
  cards_.erase(shelved);
  return card;
}

void CanvasCardShelf::clear() {
  cards_.clear();
  byID_.clear();
}

} // namespace velmora
