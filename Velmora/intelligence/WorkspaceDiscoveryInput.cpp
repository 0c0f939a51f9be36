/*
 * Streams the context fingerprint and the library's live writing into one SHA-256 value, using a
 * buffer so that the text is not first joined into one large string. Ids and separators are hashed
 * along with the text, so their order and placement are part of the result: changing either makes
 * cached fingerprints stop matching.
 */
#include "Velmora/intelligence/WorkspaceDiscoveryInput.h"

#include "core/import/Sha256.h"
#include "core/model/ReadableText.h"
#include "core/model/Thought.h"

#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace velmora::WorkspaceDiscoveryDigest {

namespace {

// Feeds the digest in large pieces: most entries are a few dozen bytes.
class BufferedDigest {
public:
  // Encoded straight into the buffer: no piece of its own per block.
  void add(QStringView text) {
    const qsizetype used = buffer_.size();
    // requiredSpace() is an upper bound, so the buffer is grown to that size and then cut back to
    // where the encoder stopped.
    buffer_.resize(used + encoder_.requiredSpace(text.size()));
    char* end = encoder_.appendToBuffer(buffer_.data() + used, text);
    buffer_.truncate(end - buffer_.constData());
    if (buffer_.size() >= kFlushAt) flush();
  }
  void add(char c) { buffer_ += c; }
  // The 4096 bytes above the 65536 threshold let a short last piece fit before the flush without
  // reallocating.
  void reserve() { buffer_.reserve(kFlushAt + 4096); }
  QString hex() {
    flush();
    return digest_.hex();
  }

private:
  static constexpr qsizetype kFlushAt = 1 << 16;
  void flush() {
    digest_.add(buffer_);
    // resize(0) keeps the reserved memory for the next round, which clear() would release.
    buffer_.resize(0);
  }
  Sha256 digest_;
  // Stateless: each piece is whole, as toUtf8() would encode it.
  QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
  QByteArray buffer_;
};

} // namespace

std::optional<QString> fingerprint(const QString& contextFingerprint, const Collection& library,
                                   const CancelToken& token) {
  std::vector<const Thought*> thoughts;
  thoughts.reserve(std::size_t(library.thoughts.size()));
  for (const auto& [id, thought] : library.thoughts)
    if (!thought.trashed) thoughts.push_back(&thought);
  // Sorting makes the result independent of the order in which the collection yields its thoughts.
  std::ranges::sort(thoughts, [](const Thought* a, const Thought* b) { return a->id < b->id; });

  BufferedDigest digest;
  digest.reserve();
  digest.add(contextFingerprint);
  digest.add('\n');
  bool first = true;
  for (const Thought* thought : thoughts) {
    if (token.isCancelled()) return std::nullopt;
    if (!first) digest.add(QStringLiteral("\n\n"));
    first = false;
    digest.add(thought->id);
    digest.add('\n');
    bool firstBlock = true;
    for (const QString& blockID : thought->blocks) {
      if (library.trashBlocks.contains(blockID)) continue;
      const Block* block = library.blocks.find(blockID);
      if (!block) continue;
      if (!firstBlock) digest.add('\n');
      // Cleared only after the skips above, so a trashed or missing block leaves no stray
      // separator.
      firstBlock = false;
      digest.add(block->id);
      digest.add('\n');
      digest.add(plainText(*block));
    }
  }
  return digest.hex();
}

} // namespace velmora::WorkspaceDiscoveryDigest
