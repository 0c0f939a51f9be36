/*
 * Checks how media records turn into addresses and back, and which records count as valid.
 * interchangeURL writes a record as an address, and mediaFromInterchange rebuilds a record from an
 * address plus a type given by the caller, or returns nothing if it refuses the address. An
 * address carries no sizes, so a round trip loses them. isValidMedia judges a whole record.
 */
#include "core/interchange/MediaInterchange.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// 64 lower-case hex digits. The refusal test relies on this form: upper case or one digit fewer is
// no longer accepted.
const QString kAsset = QStringLiteral("0123456789abcdef").repeated(4);

// Both sources are optional, so that records with two sources or none can be built. The numbers
// are there to show that they do not survive a round trip.
WritingMedia mediaRecord(std::optional<QString> asset, std::optional<QString> remote, QString name) {
  return WritingMedia{
      std::move(asset), std::move(remote), std::move(name), QStringLiteral("application/pdf"), 9, 100, 200};
}

} // namespace

TEST(MediaInterchange, AddressPrefersTheRemoteAddressThenTheAttachment) {
  EXPECT_EQ(interchangeURL(mediaRecord(kAsset, QStringLiteral("https://x.example/a b"), QStringLiteral("n"))),
            QStringLiteral("https://x.example/a b"));
  // The letter é stays as it is, while the space and even the dot are percent-encoded.
  EXPECT_EQ(interchangeURL(mediaRecord(kAsset, std::nullopt, QStringLiteral("Résumé 2024.pdf"))),
            QStringLiteral("attachments/") + kAsset + QStringLiteral("/Résumé%202024%2Epdf"));
  // An encoded slash keeps the name a single path component. The emoji becomes its four UTF-8
  // bytes.
  EXPECT_EQ(interchangeURL(mediaRecord(kAsset, std::nullopt, QStringLiteral("a/b\U0001F600"))),
            QStringLiteral("attachments/") + kAsset + QStringLiteral("/a%2Fb%F0%9F%98%80"));
  // Half of a surrogate pair has no UTF-8 form, so the name is replaced by "file".
  EXPECT_EQ(interchangeURL(mediaRecord(kAsset, std::nullopt, QString(QChar(0xD800)))),
            QStringLiteral("attachments/") + kAsset + QStringLiteral("/file"));
  EXPECT_EQ(interchangeURL(mediaRecord(std::nullopt, std::nullopt, QStringLiteral("n"))), QString());
}

TEST(MediaInterchange, AttachmentAddressReadsBackWithoutSizes) {
  const WritingMedia written = mediaRecord(kAsset, std::nullopt, QStringLiteral("Résumé 2024.pdf"));
  const std::optional<WritingMedia> read = mediaFromInterchange(interchangeURL(written), QStringLiteral("image/*"));
  const WritingMedia expected{
      kAsset,       std::nullopt, QStringLiteral("Résumé 2024.pdf"), QStringLiteral("image/*"), std::nullopt,
      std::nullopt, std::nullopt};
  EXPECT_EQ(read, expected);
}

TEST(MediaInterchange, RemoteAddressIsNamedAfterItsLastComponent) {
  EXPECT_EQ(
      mediaFromInterchange(u"https://x.example/pics/cat%20one.jpg", QStringLiteral("image/*")),
      (WritingMedia{std::nullopt, QStringLiteral("https://x.example/pics/cat%20one.jpg"), QStringLiteral("cat one.jpg"),
                    QStringLiteral("image/*"), std::nullopt, std::nullopt, std::nullopt}));
  // Without a path there is no last component to decode, and a fixed name is used.
  EXPECT_EQ(mediaFromInterchange(u"https://x.example", QString())->name, QStringLiteral("Media"));
}

TEST(MediaInterchange, RefusesWhatIsNeitherAnAttachmentNorAWebAddress) {
  for (const QString& address :
       {QStringLiteral("attachments/") + kAsset.toUpper() + QStringLiteral("/a.png"),
        QStringLiteral("attachments/") + kAsset.chopped(1) + QStringLiteral("/a.png"),
        QStringLiteral("attachments/") + kAsset + QStringLiteral("/"), // an empty name is not valid
        QStringLiteral("ftp://x.example/a.png"), QStringLiteral("files/cat.jpg"), QStringLiteral("mailto:a@b.c"),
        QStringLiteral("https://user@x.example/a.png"), QString()}) {
    EXPECT_EQ(mediaFromInterchange(address, QStringLiteral("image/*")), std::nullopt) << address.toStdString();
  }
}

TEST(MediaInterchange, ValidityChecksNameTypeSizeAndSource) {
  EXPECT_TRUE(isValidMedia(mediaRecord(kAsset, std::nullopt, QStringLiteral("n"))));
  EXPECT_TRUE(isValidMedia(mediaRecord(std::nullopt, QStringLiteral("HTTPS://x.example"), QStringLiteral("n"))));
  // Exactly one source is required: both together fail here, and none fails on the next line.
  EXPECT_FALSE(isValidMedia(mediaRecord(kAsset, QStringLiteral("https://x.example"), QStringLiteral("n"))));
  EXPECT_FALSE(isValidMedia(mediaRecord(std::nullopt, std::nullopt, QStringLiteral("n"))));
  EXPECT_FALSE(isValidMedia(mediaRecord(kAsset, std::nullopt, QString())));
  EXPECT_FALSE(isValidMedia(mediaRecord(kAsset, std::nullopt, QString(1025, u'n'))));
  WritingMedia negative = mediaRecord(kAsset, std::nullopt, QStringLiteral("n"));
  negative.byteCount = -1;
  EXPECT_FALSE(isValidMedia(negative));
  WritingMedia longType = mediaRecord(kAsset, std::nullopt, QStringLiteral("n"));
  longType.mimeType = QString(151, u't');
  EXPECT_FALSE(isValidMedia(longType));
  // Cuts the type from 151 to 150 characters, the longest length accepted.
  longType.mimeType.chop(1);
  EXPECT_TRUE(isValidMedia(longType));
}
