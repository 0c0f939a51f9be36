#include "Velmora/links/LinkMetadataCache.h"
#include "Velmora/links/LinkTitleText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LinkTitleText, WhiteSpaceRunsBecomeOneSpaceAndLongTitlesAreCut) {
  struct Case {
    QString raw;
    std::optional<QString> title;
  };
  const Case cases[] = {
      {QStringLiteral("  Hello \n\n\t World  "), QStringLiteral("Hello World")},
      {QStringLiteral("A\u00A0B\u2029C"), QStringLiteral("A B C")},
      {QStringLiteral(" \n\u3000 "), std::nullopt},
      {QString(), std::nullopt},
      {QString(600, QLatin1Char('x')), QString(500, QLatin1Char('x'))},
      // Cut right after a space: the space goes too.
      {QString(499, QLatin1Char('x')) + QStringLiteral(" \n\t y"), QString(499, QLatin1Char('x'))},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisedLinkTitle(c.raw), c.title) << c.raw.toStdString();
  // Cut on whole characters: 499 letters and a flag keep the flag whole.
  const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
  const QString title = QString(499, QLatin1Char('a')) + flag + QStringLiteral("tail");
  EXPECT_EQ(normalisedLinkTitle(title), QString(499, QLatin1Char('a')) + flag);
}

TEST(LinkMetadataCache, RoundTripsTitlesIconsAndInstants) {
  LinkMetadataMap entries;
  entries.insert(QStringLiteral("https://example.com"),
                 {QStringLiteral("Example"), QByteArray("\x00\x01tiff", 6), Timestamp{123.5}});
  entries.insert(QStringLiteral("http://untitled.org/x"), {std::nullopt, std::nullopt, Timestamp{-4}});
  const QByteArray bytes = LinkMetadataCache::write(entries);
  EXPECT_FALSE(bytes.contains('\n'));
  EXPECT_FALSE(bytes.contains("\"title\":null"));
  EXPECT_EQ(LinkMetadataCache::read(bytes), entries);
}

TEST(LinkMetadataCache, ABadMemberMakesTheWholeFileUnreadable) {
  const char* bad[] = {
      R"({"https://a.com":{"title":"A","fetched":1},"https://b.com":{"title":"B"}})",
      R"({"https://a.com":{"title":7,"fetched":1}})",
      R"({"https://a.com":{"icon":"***","fetched":1}})",
      R"({"https://a.com":{"fetched":"yesterday"}})",
      R"({"https://a.com":[1]})",
      R"([])",
      R"({"https://a.com":{"fetched":1})",
      "",
  };
  for (const char* text : bad) EXPECT_EQ(LinkMetadataCache::read(QByteArray(text)), std::nullopt) << text;
  const auto unknownIgnored = LinkMetadataCache::read(R"({"https://a.com":{"fetched":2,"colour":"red"}})");
  ASSERT_TRUE(unknownIgnored);
  EXPECT_EQ(unknownIgnored->value(QStringLiteral("https://a.com")).fetched, Timestamp{2});
}

TEST(LinkMetadataCache, WritesIntoAMissingFolderAndKeepsTheOldFileWhenItCannot) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deeper/link-metadata.json"));
  LinkMetadataMap entries;
  entries.insert(QStringLiteral("https://example.com"), {QStringLiteral("Example"), std::nullopt, Timestamp{1}});
  ASSERT_TRUE(LinkMetadataCache::writeFile(path, entries));
  EXPECT_EQ(LinkMetadataCache::readFile(path), entries);
  EXPECT_EQ(LinkMetadataCache::readFile(dir.filePath(QStringLiteral("missing.json"))), std::nullopt);
  // A folder where the file should be cannot be replaced.
  QDir(dir.path()).mkpath(QStringLiteral("blocked.json"));
  EXPECT_FALSE(LinkMetadataCache::writeFile(dir.filePath(QStringLiteral("blocked.json")), entries));
}

} // namespace
} // namespace velmora
