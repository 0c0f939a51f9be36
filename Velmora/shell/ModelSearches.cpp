/*
 * Adapts the store's Intelligence service to two search interfaces, one for search by meaning and
 * one for mentions. Each call looks the service up again, so a change in the store takes effect at
 * the next call. They differ in failure: the first passes the error's description on, the second
 * hides it.
 */
#include "Velmora/shell/ModelSearches.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/store/AppStore.h"

namespace velmora {

Intelligence* intelligenceOf(AppStore* store) {
  // Null without a store, and also when the store's intelligence is missing or of another type.
  return store ? dynamic_cast<Intelligence*>(store->intelligence()) : nullptr;
}

bool ModelMeaningSearch::configured() const {
  const Intelligence* intelligence = intelligenceOf(store_());
  return intelligence && intelligence->configured();
}

QFuture<MeaningAnswer> ModelMeaningSearch::search(const QString& query) {
  Intelligence* intelligence = intelligenceOf(store_());
  if (!intelligence) return QtFuture::makeReadyFuture(MeaningAnswer{});
  // With the service as context, the continuation runs in its thread and is dropped if the service
  // is destroyed first.
  return intelligence->search(query).then(intelligence, [](const ModelResult<std::vector<SearchMatch>>& result) {
    MeaningAnswer answer;
    if (result) answer.matches = *result;
    else answer.error = result.error().description();
    return answer;
  });
}

bool ModelMentionMeaning::configured() const {
  const Intelligence* intelligence = intelligenceOf(&store_);
  return intelligence && intelligence->configured();
}

QFuture<std::optional<std::vector<SearchMatch>>> ModelMentionMeaning::search(const QString& query,
                                                                              const std::optional<QString>& excluding) {
  Intelligence* intelligence = intelligenceOf(&store_);
  // No service gives an empty optional, whereas a failed search below gives an empty list, so a
  // caller can tell them apart.
  if (!intelligence) return QtFuture::makeReadyFuture(std::optional<std::vector<SearchMatch>>());
  // Mention search fails quietly: no matches, and the picker keeps its text
  // matches without a word about it.
  return intelligence->searchThoughtMentions(query, excluding)
      .then(intelligence, [](const ModelResult<std::vector<SearchMatch>>& result) {
        return std::optional(result ? *result : std::vector<SearchMatch>{});
      });
}

} // namespace velmora
