// Text with a gap at its last edit reads as the same edits made to a plain
// string would, wherever the edits land and however large they are.
#include "Velmora/editor/GapText.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

TEST(GapText, EditsAnywhereReadAsThoseOfAPlainString) {
  std::mt19937 random(3);
  const auto pieceOf = [&](qsizetype length) {
    QString piece;
    for (qsizetype i = 0; i < length; ++i) piece += QChar(u'a' + char16_t(random() % 26));
    return piece;
  };
  for (int round = 0; round < 20; ++round) {
    QString plain = pieceOf(qsizetype(random() % 40));
    GapText text;
    text.assign(plain);
    for (int step = 0; step < 200; ++step) {
      const qsizetype position = plain.isEmpty() ? 0 : qsizetype(random() % (plain.size() + 1));
      const qsizetype removed = qsizetype(random() % (std::min<qsizetype>(plain.size() - position, 6) + 1));
      // Mostly a key's worth, now and then more than the gap holds.
      const QString added = pieceOf(random() % 10 == 0 ? qsizetype(random() % 300) : qsizetype(random() % 3));
      const QString before = plain.mid(position, removed);
      ASSERT_EQ(text.mid(position, removed), before) << "round " << round << " step " << step;
      ASSERT_TRUE(text.reads(position, removed, before));
      ASSERT_EQ(text.reads(position, added.size(), plain.mid(position, added.size())),
                position + added.size() <= plain.size());
      plain.replace(position, removed, added);
      text.replace(position, removed, added);
      ASSERT_EQ(text.size(), plain.size());
      ASSERT_EQ(text.toString(), plain) << "round " << round << " step " << step;
    }
  }
}

} // namespace
} // namespace velmora
