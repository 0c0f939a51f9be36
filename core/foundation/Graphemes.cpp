#include "core/foundation/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <climits>
#include <memory>

namespace velmora {

namespace {

bool isAscii(char16_t unit) {
  return unit < 0x80;
}

// Walks cluster boundaries left to right. Runs of ASCII are split without ICU:
// between two ASCII units there is always a boundary except inside CR LF. The
// ICU iterator is opened only when a non-ASCII unit shows up.
class ClusterWalker {
public:
  explicit ClusterWalker(QStringView text) : text_(text) {}

  ClusterWalker(const ClusterWalker&) = delete;
  ClusterWalker& operator=(const ClusterWalker&) = delete;

  ~ClusterWalker() {
    if (textOpen_) utext_close(&utext_);
  }

  // The boundary after the cluster that starts at `from` (a boundary).
  qsizetype next(qsizetype from) {
    const qsizetype size = text_.size();
    const char16_t unit = text_[from].unicode();
    if (isAscii(unit)) {
      if (from + 1 == size) return size;
      const char16_t following = text_[from + 1].unicode();
      if (unit == u'\r' && following == u'\n') return from + 2;
      if (isAscii(following)) return from + 1;
    }
    return nextWithIcu(from);
  }

private:
  qsizetype nextWithIcu(qsizetype from) {
    if (!iterator_ && !failed_) open();
    if (failed_) return fallbackNext(from);
    const int32_t boundary = iterator_->following(int32_t(from));
    return boundary == icu::BreakIterator::DONE ? text_.size() : qsizetype(boundary);
  }

  void open() {
    UErrorCode status = U_ZERO_ERROR;
    // Creating a character iterator loads its rules; cloning a per-thread
    // prototype is much cheaper and keeps nested walks independent.
    thread_local const std::unique_ptr<icu::BreakIterator> prototype(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (prototype) iterator_.reset(prototype->clone());
    if (!iterator_ && U_SUCCESS(status)) status = U_MEMORY_ALLOCATION_ERROR;
    if (U_SUCCESS(status)) {
      utext_openUChars(&utext_, text_.utf16(), int64_t(text_.size()), &status);
      textOpen_ = U_SUCCESS(status);
    }
    if (U_SUCCESS(status)) iterator_->setText(&utext_, status);
    failed_ = U_FAILURE(status) || !iterator_;
  }

  // Without ICU data, keep at least surrogate pairs whole.
  qsizetype fallbackNext(qsizetype from) const {
    if (text_[from].isHighSurrogate() && from + 1 < text_.size() && text_[from + 1].isLowSurrogate()) return from + 2;
    return from + 1;
  }

  QStringView text_;
  std::unique_ptr<icu::BreakIterator> iterator_;
  UText utext_ = UTEXT_INITIALIZER;
  bool textOpen_ = false;
  bool failed_ = false;
};

} // namespace

void forEachGrapheme(QStringView text, const std::function<bool(qsizetype, qsizetype)>& visit) {
  // ICU offsets are 32-bit.
  if (text.size() > INT32_MAX) text = text.first(INT32_MAX);
  ClusterWalker walker(text);
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype next = walker.next(at);
    if (!visit(at, next - at)) return;
    at = next;
  }
}

qsizetype graphemeCount(QStringView text) {
  qsizetype count = 0;
  forEachGrapheme(text, [&count](qsizetype, qsizetype) {
    ++count;
    return true;
  });
  return count;
}

qsizetype graphemePrefixLength(QStringView text, qsizetype clusters) {
  if (clusters <= 0) return 0;
  qsizetype length = 0;
  qsizetype seen = 0;
  forEachGrapheme(text, [&](qsizetype start, qsizetype size) {
    length = start + size;
    return ++seen < clusters;
  });
  return length;
}

std::vector<std::pair<qsizetype, qsizetype>> graphemeRanges(QStringView text) {
  std::vector<std::pair<qsizetype, qsizetype>> ranges;
  forEachGrapheme(text, [&ranges](qsizetype start, qsizetype size) {
    ranges.emplace_back(start, size);
    return true;
  });
  return ranges;
}

} // namespace velmora
