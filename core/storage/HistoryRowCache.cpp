#include "core/storage/HistoryRowCache.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

std::expected<QByteArray, JsonError> HistoryRowCache::row(const QString& scope, const History& history) {
  std::vector<Encoded>& cached = scopes_[scope];
  std::vector<Encoded> now;
  now.reserve(history.undo.size() + history.redo.size());
  lastEncoded_ = 0;
  // Entries keep their order between saves (some leave at the front, the
  // newest changes, one moves between the stacks), so the search for each
  // starts after the previous hit; two distinct entries differ in their
  // first fields (operation id, label, time), so a miss costs little.
  std::size_t next = 0;
  auto encoded = [&](const HistoryEntry& entry) -> std::expected<void, JsonError> {
    for (std::size_t tried = 0; tried < cached.size(); ++tried) {
      const std::size_t at = (next + tried) % cached.size();
      if (cached[at].json.isEmpty() || !(cached[at].entry == entry)) continue;
      now.push_back(std::move(cached[at]));
      cached[at].json.clear();
      next = at + 1;
      return {};
    }
    std::expected<QByteArray, JsonError> json = encodeJson(entry);
    if (!json) return std::unexpected(json.error());
    ++lastEncoded_;
    now.push_back({entry, std::move(*json)});
    return {};
  };
  for (const std::vector<HistoryEntry>* stack : {&history.redo, &history.undo})
    for (const HistoryEntry& entry : *stack)
      if (auto made = encoded(entry); !made) {
        scopes_.erase(scope);
        return std::unexpected(made.error());
      }

  // {"redo":[…],"undo":[…]}: compact, keys in order, as the writer makes it.
  qsizetype size = 20;
  for (const Encoded& e : now) size += e.json.size() + 1;
  QByteArray json;
  json.reserve(size);
  json.append("{\"redo\":[");
  const std::size_t redo = history.redo.size();
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (i == redo)
      json.append("],\"undo\":[");
    else if (i > 0)
      json.append(',');
    json.append(now[i].json);
  }
  if (now.size() == redo) json.append("],\"undo\":[");
  json.append("]}");
  cached = std::move(now);
  return json;
}

} // namespace velmora
