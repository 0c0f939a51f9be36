/*
 * Adapts the model service to two search interfaces, turning its results into the answer types
 * each one expects. The palette's adapter fetches the service through a callback on each call and
 * reports failure as text within the answer; the mention adapter keeps one pointer and returns
 * failure as an error value. Both handle a null service.
 */
#include "Velmora/editor/assembly/ModelSearches.h"

#include "Velmora/intelligence/Intelligence.h"

#include <memory>

namespace velmora {

bool ModelMeaningSearch::configured() const {
  const Intelligence* intelligence = intelligence_();
  return intelligence && intelligence->configured();
}

MeaningRun ModelMeaningSearch::search(const QString& query) {
  Intelligence* intelligence = intelligence_();
  // Without a service the run is already finished, with a default answer and no cancel function.
  if (!intelligence) return {fulfilled(MeaningAnswer{})};
  const CancelToken token;
  // The token passed to the search is also captured by the returned cancel function, which ties
  // the two together.
  Pending<MeaningAnswer> answered =
      intelligence->search(query, token).then(intelligence, [](const ModelResult<std::vector<SearchMatch>>& result) {
        MeaningAnswer answer;
        if (result)
          answer.matches = *result;
        else
          answer.error = result.error().description();
        return answer;
      });
  return {answered, [token] { token.cancel(); }};
}

bool ModelMentionMeaning::configured() const {
  return intelligence_ && intelligence_->configured();
}

bool ModelMentionMeaning::restoring() const {
  return intelligence_ && intelligence_->credentialStatus().state == CredentialState::restoring;
}

// A service that is preparing but not configured counts as not preparing.
bool ModelMentionMeaning::preparing() const {
  return intelligence_ && intelligence_->configured() && intelligence_->preparing();
}

// `seen` is shared so that it lasts from one signal to the next. It is updated before moved()
// runs, so a nested signal with the same status is ignored. Qt drops the connection when `context`
// is destroyed.
void ModelMentionMeaning::watchKey(QObject* context, std::function<void()> moved) {
  Intelligence* intelligence = intelligence_;
  if (!intelligence || !context) return;
  // The object announces every change of its published state; only a change
  // of the key's state, compared with the last one seen, is passed on.
  auto seen = std::make_shared<CredentialStatus>(intelligence->credentialStatus());
  QObject::connect(intelligence, &Intelligence::changed, context, [intelligence, seen, moved = std::move(moved)] {
    const CredentialStatus now = intelligence->credentialStatus();
    if (now == *seen) return;
    *seen = now;
    moved();
  });
}

Pending<MentionMeaningResult> ModelMentionMeaning::search(const QString& query,
                                                          const std::optional<QString>& excluding) {
  // Answers with an immediate failure, so the caller handles a missing service like a failed
  // search.
  if (!intelligence_)
    return fulfilled<MentionMeaningResult>(std::unexpected(MentionMeaningFailure{QStringLiteral("No model service")}));
  // A failure travels as it is: the picker keeps its text matches and says
  // that meaning search is unavailable.
  return intelligence_->searchThoughtMentions(query, excluding)
      .then(intelligence_, [](const ModelResult<std::vector<SearchMatch>>& result) -> MentionMeaningResult {
        if (!result) return std::unexpected(MentionMeaningFailure{result.error().description()});
        return *result;
      });
}

} // namespace velmora
