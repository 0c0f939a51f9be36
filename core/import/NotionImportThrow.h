#pragma once
// Inside the import's longer algorithms a failure is thrown as a
// NotionImportThrown and caught at the boundary of the public function, which
// returns it as a NotionOutcome: the steps then read like the algorithms they
// follow, without a check after every call. Nothing thrown here crosses a
// public function of core/import.

#include "core/import/NotionImportError.h"

#include <utility>

namespace velmora::notion_detail {

struct NotionImportThrown {
  NotionImportFailure failure;
};

[[noreturn]] inline void raise(NotionImportFailure failure) {
  throw NotionImportThrown{std::move(failure)};
}

// The value of an outcome, or its failure thrown.
template <class T>
T take(NotionOutcome<T>&& outcome) {
  if (!outcome) raise(std::move(outcome.error()));
  return std::move(*outcome);
}
inline void take(NotionOutcome<void>&& outcome) {
  if (!outcome) raise(std::move(outcome.error()));
}

// Runs body() and returns its value, or the failure it threw.
template <class F>
auto catching(F&& body) -> NotionOutcome<decltype(body())> {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return {};
    } else {
      return body();
    }
  } catch (NotionImportThrown& thrown) {
    return std::unexpected(std::move(thrown.failure));
  }
}

} // namespace velmora::notion_detail
