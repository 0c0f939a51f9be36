#include "core/storage/WritingMedia.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

const QString kAsset = QString(64, QLatin1Char('0')).replace(60, 4, QStringLiteral("abcf"));

WritingMedia asset(QString id = kAsset) {
  return {std::move(id), std::nullopt, QStringLiteral("photo.png"), QString()};
}

WritingMedia link(QString address) {
  return {std::nullopt, std::move(address), QStringLiteral("link"), QStringLiteral("text/html")};
}

TEST(WritingMediaValidity, Table) {
  struct Case {
    const char* name;
    WritingMedia media;
    bool valid;
  };
  auto with = [](WritingMedia media, auto change) {
    change(media);
    return media;
  };
  const Case cases[] = {
      {"asset, empty media type", asset(), true},
      {"asset in upper case", asset(kAsset.toUpper()), false},
      {"63 digits", asset(kAsset.left(63)), false},
      {"65 digits", asset(kAsset + QLatin1Char('0')), false},
      {"asset and address", with(asset(), [](auto& m) { m.remoteURL = QStringLiteral("https://example.com/a"); }),
       false},
      {"neither", with(asset(), [](auto& m) { m.assetID.reset(); }), false},
      {"HTTPS in capitals", link(QStringLiteral("HTTPS://example.com/a")), true},
      {"http", link(QStringLiteral("http://example.com")), true},
      {"ftp", link(QStringLiteral("ftp://example.com/a")), false},
      {"no host", link(QStringLiteral("https:///a")), false},
      {"user name", link(QStringLiteral("https://me@example.com/a")), false},
      {"password", link(QStringLiteral("https://me:secret@example.com/a")), false},
      {"not a URL", link(QStringLiteral("https://exa mple.com/")), false},
      {"8192-byte address", link(QStringLiteral("https://e.com/") + QString(8192 - 14, QLatin1Char('a'))), true},
      {"8193-byte address", link(QStringLiteral("https://e.com/") + QString(8193 - 14, QLatin1Char('a'))), false},
      {"1024-byte name", with(asset(), [](auto& m) { m.name = QString(512, QChar(0x00E9)); }), true},
      {"1025-byte name", with(asset(), [](auto& m) { m.name = QString(512, QChar(0x00E9)) + QLatin1Char('x'); }),
       false},
      {"1024-byte name of 4-byte characters",
       with(asset(), [](auto& m) { m.name = QString::fromUcs4(std::u32string(256, U'\U0001F600').data(), 256); }),
       true},
      {"1025-byte name of 4-byte characters",
       with(asset(),
            [](auto& m) {
              m.name = QString::fromUcs4(std::u32string(256, U'\U0001F600').data(), 256) + QLatin1Char('x');
            }),
       false},
      {"1025-byte name ending in a lone surrogate",
       with(asset(), [](auto& m) { m.name = QString(1022, QLatin1Char('a')) + QChar(0xD800); }), false},
      {"empty name", with(asset(), [](auto& m) { m.name.clear(); }), false},
      {"150-byte media type", with(asset(), [](auto& m) { m.mimeType = QString(150, QLatin1Char('x')); }), true},
      {"151-byte media type", with(asset(), [](auto& m) { m.mimeType = QString(151, QLatin1Char('x')); }), false},
      {"byte count 0", with(asset(), [](auto& m) { m.byteCount = 0; }), true},
      {"byte count -1", with(asset(), [](auto& m) { m.byteCount = -1; }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.media.isValid(), c.valid) << c.name;
}

TEST(WritingMediaInterchange, AddressesAndEncoding) {
  WritingMedia photo = asset();
  photo.name = QStringLiteral("Summer photo.png");
  EXPECT_EQ(photo.interchangeURL(), QStringLiteral("attachments/") + kAsset + QStringLiteral("/Summer%20photo%2Epng"));

  photo.name = QStringLiteral("Été 2/ü\u0301😀");
  EXPECT_EQ(photo.interchangeURL(),
            QStringLiteral("attachments/") + kAsset + QStringLiteral("/Été%202%2Fü\u0301%F0%9F%98%80"));

  EXPECT_EQ(link(QStringLiteral("https://example.com/a b")).interchangeURL(),
            QStringLiteral("https://example.com/a b"));
  EXPECT_EQ((WritingMedia{std::nullopt, std::nullopt, QStringLiteral("x"), QString()}).interchangeURL(), QString());
}

} // namespace
