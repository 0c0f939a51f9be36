#include "core/foundation/LocalizedCollation.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <climits>
#include <vector>

namespace velmora {

namespace {

icu::UnicodeString alias(QStringView text) {
  return icu::UnicodeString(false, text.utf16(), int32_t(std::min<qsizetype>(text.size(), INT32_MAX)));
}

enum class Use { ordering, searching };

// The thread's collator for a locale and a use: ordering ignores case and
// reads digits as numbers; searching ignores case, accents and width.
icu::RuleBasedCollator* cachedCollator(const QLocale& locale, Use use) {
  struct Entry {
    QString localeName;
    Use use;
    std::unique_ptr<icu::RuleBasedCollator> collator;
  };
  thread_local std::vector<Entry> cache;
  const QString name = locale.name();
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].use == use && cache[i].localeName == name) {
      if (i > 0) std::swap(cache[i], cache[0]);
      return cache[0].collator.get();
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(name.toLatin1().constData()), status));
  auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(made.get());
  if (U_FAILURE(status) || !ruleBased) return nullptr;
  made.release();
  std::unique_ptr<icu::RuleBasedCollator> collator(ruleBased);
  if (use == Use::ordering) {
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  } else {
    collator->setStrength(icu::Collator::PRIMARY);
  }
  constexpr std::size_t kCapacity = 4;
  if (cache.size() == kCapacity) cache.pop_back();
  cache.insert(cache.begin(), Entry{name, use, std::move(collator)});
  return cache.front().collator.get();
}

} // namespace

int localizedStandardCompare(QStringView a, QStringView b, const QLocale& locale) {
  icu::RuleBasedCollator* collator = cachedCollator(locale, Use::ordering);
  if (!collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compare(alias(a), alias(b), status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

struct LocalizedSearch::Engine {
  // The search keeps a pointer to its collator: each search owns a copy, so
  // the thread's cache may drop its own at any time.
  std::unique_ptr<icu::RuleBasedCollator> collator;
  std::unique_ptr<icu::StringSearch> search;
};

LocalizedSearch::LocalizedSearch(QStringView needle, const QLocale& locale) {
  if (needle.isEmpty()) return;
  icu::RuleBasedCollator* shared = cachedCollator(locale, Use::searching);
  if (!shared) return;
  auto engine = std::make_unique<Engine>();
  engine->collator.reset(shared->clone());
  UErrorCode status = U_ZERO_ERROR;
  // A search can't be made over empty text; foundIn() sets the real text.
  engine->search =
      std::make_unique<icu::StringSearch>(icu::UnicodeString(needle.utf16(), int32_t(needle.size())),
                                          icu::UnicodeString(u" "), engine->collator.get(), nullptr, status);
  if (U_FAILURE(status)) return;
  engine_ = std::move(engine);
}

LocalizedSearch::~LocalizedSearch() = default;

bool LocalizedSearch::foundIn(QStringView text) const {
  // Without an engine the needle is empty or made only of what collation
  // ignores: there is nothing to miss.
  if (!engine_) return true;
  if (text.isEmpty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  engine_->search->setText(alias(text), status);
  if (U_FAILURE(status)) return false;
  const int32_t at = engine_->search->first(status);
  return U_SUCCESS(status) && at != USEARCH_DONE;
}

bool localizedStandardContains(QStringView text, QStringView needle, const QLocale& locale) {
  return LocalizedSearch(needle, locale).foundIn(text);
}

} // namespace velmora
