#pragma once
// The search palette's and the mention picker's searches by meaning over
// the store's model-service object: whether a key is in use, and one
// query's matches or the failure in words. Each asks the store for that
// object at every call, so it follows the open library.

#include "Velmora/library/MeaningSearch.h"
#include "Velmora/links/views/MentionMeaning.h"

#include <functional>

namespace velmora {

class AppStore;
class Intelligence;

// The model-service object of a store, when it has one.
Intelligence* intelligenceOf(AppStore* store);

class ModelMeaningSearch final : public MeaningSearch {
public:
  explicit ModelMeaningSearch(std::function<AppStore*()> store) : store_(std::move(store)) {}
  bool configured() const override;
  MeaningRun search(const QString& query) override;

private:
  std::function<AppStore*()> store_;
};

class ModelMentionMeaning final : public MentionMeaning {
public:
  explicit ModelMentionMeaning(AppStore& store) : store_(store) {}
  bool configured() const override;
  bool restoring() const override;
  bool preparing() const override;
  void watchKey(QObject* context, std::function<void()> moved) override;
  Pending<std::optional<std::vector<SearchMatch>>> search(const QString& query,
                                                          const std::optional<QString>& excluding) override;

private:
  AppStore& store_;
};

} // namespace velmora
