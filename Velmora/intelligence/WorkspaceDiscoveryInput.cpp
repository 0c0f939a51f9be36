#include "Velmora/intelligence/WorkspaceDiscoveryInput.h"

#include "core/import/Sha256.h"
#include "core/model/ReadableText.h"
#include "core/model/Thought.h"

#include <algorithm>
#include <vector>

namespace velmora::WorkspaceDiscoveryDigest {

namespace {

// Feeds the digest in large pieces: most entries are a few dozen bytes.
class BufferedDigest {
public:
  void add(const QString& text) {
    buffer_ += text.toUtf8();
    if (buffer_.size() >= kFlushAt) flush();
  }
  void add(char c) { buffer_ += c; }
  QString hex() {
    flush();
    return digest_.hex();
  }

private:
  static constexpr qsizetype kFlushAt = 1 << 16;
  void flush() {
    digest_.add(buffer_);
    buffer_.clear();
  }
  Sha256 digest_;
  QByteArray buffer_;
};

} // namespace

std::optional<QString> fingerprint(const QString& contextFingerprint, const Collection& library,
                                   const CancelToken& token) {
  std::vector<const Thought*> thoughts;
  thoughts.reserve(std::size_t(library.thoughts.size()));
  for (const auto& [id, thought] : library.thoughts)
    if (!thought.trashed) thoughts.push_back(&thought);
  std::ranges::sort(thoughts, [](const Thought* a, const Thought* b) { return a->id < b->id; });

  BufferedDigest digest;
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
      firstBlock = false;
      digest.add(block->id);
      digest.add('\n');
      digest.add(plainText(*block));
    }
  }
  return digest.hex();
}

} // namespace velmora::WorkspaceDiscoveryDigest
