#pragma once
// The search palette's and the mention picker's searches by meaning over
// the model service: whether a key is in use, and one query's matches or
// the failure in words. The palette asks for the service at every call, so
// it follows the open library; an editor's mention picker lives no longer
// than its library and is handed that library's service.

#include "Velmora/library/MeaningSearch.h"
#include "Velmora/links/views/MentionMeaning.h"

#include <functional>

namespace velmora {

class Intelligence;

class ModelMeaningSearch final : public MeaningSearch {
public:
  // `intelligence`: the open library's model service; null while none is open.
  explicit ModelMeaningSearch(std::function<Intelligence*()> intelligence) : intelligence_(std::move(intelligence)) {}
  bool configured() const override;
  MeaningRun search(const QString& query) override;

private:
  std::function<Intelligence*()> intelligence_;
};

class ModelMentionMeaning final : public MentionMeaning {
public:
  // Without a model service it is never configured, and a search fails.
  explicit ModelMentionMeaning(Intelligence* intelligence) : intelligence_(intelligence) {}
  bool configured() const override;
  bool restoring() const override;
  bool preparing() const override;
  void watchKey(QObject* context, std::function<void()> moved) override;
  Pending<MentionMeaningResult> search(const QString& query, const std::optional<QString>& excluding) override;

private:
  Intelligence* intelligence_ = nullptr;
};

} // namespace velmora
