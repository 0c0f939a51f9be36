// The identifier pool: ids shared one at a time or a batch at a time end up
// the same, each text held once however it came in, the texts themselves
// untouched; a null string stays null.
#include "core/foundation/IdentifierPool.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace velmora;

namespace {

// Every string of `all` equal in text to another holds the same characters
// in memory, and each keeps the text it had.
void expectOneStringPerText(const std::vector<QString>& all, const std::vector<QString>& texts) {
  ASSERT_EQ(all.size(), texts.size());
  std::map<QString, const QChar*> seen;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i], texts[i]);
    if (all[i].isNull()) continue;
    auto [at, added] = seen.emplace(all[i], all[i].constData());
    if (!added) {
      EXPECT_EQ(at->second, all[i].constData()) << all[i].toStdString();
    }
  }
}

// Fresh strings (none sharing memory) of `count` ids drawn from `distinct`
// texts, with an empty, a non-ASCII and a long one among them.
std::vector<QString> freshTexts(int count, int distinct, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<QString> texts;
  for (int i = 0; i < count; ++i) {
    const int which = int(random() % std::uint32_t(distinct));
    QString text = which == 0   ? QStringLiteral("")
                   : which == 1 ? QStringLiteral("B\u00e9\U0001F600")
                   : which == 2
                       ? QString(300, QLatin1Char('x'))
                       : QStringLiteral("4F0B%1-5E1C-4A8B-9D3E-0C2B7A6F1E9D").arg(which, 4, 16, QLatin1Char('0'));
    text.detach();
    texts.push_back(text);
  }
  return texts;
}

TEST(IdentifierPool, BatchesAndSingleIdsShareOneStringPerText) {
  struct Case {
    const char* name;
    int count, distinct, batch;
  };
  const Case cases[] = {
      {"one at a time", 2000, 300, 1},
      {"small batches", 2000, 300, 7},
      {"one batch, most repeated", 3000, 40, 3000},
      {"batches of mostly new ids", 20000, 15000, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QString> texts = freshTexts(c.count, c.distinct, 5);
    std::vector<QString> ids = texts;
    for (QString& id : ids) id.detach();
    IdentifierPool pool;
    for (std::size_t start = 0; start < ids.size(); start += std::size_t(c.batch)) {
      const std::size_t end = std::min(ids.size(), start + std::size_t(c.batch));
      if (c.batch == 1) {
        pool.share(ids[start]);
        continue;
      }
      std::vector<QString*> batch;
      for (std::size_t i = start; i < end; ++i) batch.push_back(&ids[i]);
      // Every id twice in one batch as well.
      for (std::size_t i = start; i < end; i += 5) batch.push_back(&ids[i]);
      pool.shareAll(batch);
    }
    expectOneStringPerText(ids, texts);
    std::map<QString, int> distinct;
    for (const QString& text : texts) ++distinct[text];
    EXPECT_EQ(pool.size(), distinct.size());
  }
}

// Ids given as their texts' bytes get the same strings as ids given as
// strings, wherever the text was first met; a string is made once per text.
TEST(IdentifierPool, IdsGivenAsBytesShareTheStringsOfIdsGivenAsText) {
  const std::vector<QString> texts = freshTexts(4000, 500, 9);
  std::vector<QByteArray> utf8;
  for (const QString& text : texts) utf8.push_back(text.toUtf8());
  for (const std::size_t batch : {std::size_t(1), std::size_t(64), std::size_t(4000)}) {
    SCOPED_TRACE(batch);
    IdentifierPool pool;
    std::vector<QString> ids(texts.size());
    for (std::size_t start = 0; start < texts.size(); start += batch) {
      std::vector<QString*> strings;
      std::vector<IdentifierPool::FromBytes> bytes;
      for (std::size_t i = start; i < std::min(texts.size(), start + batch); ++i) {
        // Every third as a string, the rest as bytes.
        if (i % 3 == 0) {
          ids[i] = texts[i];
          ids[i].detach();
          strings.push_back(&ids[i]);
        } else {
          bytes.push_back({&ids[i], std::string_view(utf8[i].constData(), std::size_t(utf8[i].size()))});
        }
      }
      pool.shareAll(strings, bytes);
    }
    expectOneStringPerText(ids, texts);
    for (const QString& id : ids) EXPECT_FALSE(id.isNull());
    EXPECT_EQ(pool.size(), std::set<QString>(texts.begin(), texts.end()).size());
  }
}

TEST(IdentifierPool, ANullStringStaysNullAndTakesNoPlace) {
  IdentifierPool pool;
  QString null;
  QString empty = QStringLiteral("");
  QString id = QStringLiteral("B1");
  std::vector<QString*> batch{&null, &empty, &id, &null};
  pool.shareAll(batch);
  pool.share(null);
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(pool.size(), 2u);
  QString later = QStringLiteral("B1");
  later.detach();
  pool.share(later);
  EXPECT_EQ(later.constData(), id.constData());
}

} // namespace
