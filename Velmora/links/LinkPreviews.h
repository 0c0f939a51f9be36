#pragma once
// The application's link previews: one metadata store per library store,
// fetching live from the web, caching in "link-metadata.json" beside the
// library file (nothing is written for a library without a file). The
// program installs it when a library opens; editors find it there, and
// without it (tests, benchmarks) chips show their own and fallback titles
// and nothing is fetched.

#include <QObject>

#include <memory>

namespace velmora {

class AppStore;
class LinkMetadataStore;
class LinkPageFetcher;
class TaskQueue;

class LinkPreviews final : public QObject {
  Q_OBJECT
public:
  // `privateAddresses`: pages of this machine and of private networks are
  // fetched too (tests of pages served here); never for the program itself.
  static LinkPreviews& install(AppStore& store, bool privateAddresses = false);
  static LinkPreviews* find(const AppStore& store);

  LinkMetadataStore& metadata() const { return *metadata_; }

  ~LinkPreviews() override;

private:
  LinkPreviews(AppStore& store, bool privateAddresses);

  // The cache writer and the page parser share one serial queue; it goes
  // last, after the objects that post to it.
  std::unique_ptr<TaskQueue> queue_;
  std::unique_ptr<LinkPageFetcher> fetcher_;
  std::unique_ptr<LinkMetadataStore> metadata_;
};

} // namespace velmora
