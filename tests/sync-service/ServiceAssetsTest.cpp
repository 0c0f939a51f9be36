// Attachment files on the sync service: a file is kept only under the
// digest of its bytes and only for its account, answers HEAD with its
// length and GET with its bytes (several megabytes streamed both ways),
// stays across a restart, and uploads that lie about their bytes or their
// size, or come without a length, are refused and leave nothing.
#include "ServiceFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace velmora::service::testing {
namespace {

using ServiceAssets = ServiceFixture;

QString digestOf(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(ServiceAssets, AFileIsKeptUnderItsDigestForItsAccountOnly) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const SignedIn stranger = signIn(QStringLiteral("other@example.com"), secret('s'));
  QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  const QString path = QStringLiteral("v1/assets/") + digestOf(bytes);

  EXPECT_EQ(request("HEAD", path, {}, desk.token).status, 404);
  const Reply put = request("PUT", path, bytes, desk.token);
  EXPECT_EQ(put.status, 201) << put.body.toStdString();
  const Reply head = request("HEAD", path, {}, laptop.token);

  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.fields.value("content-length"), QByteArray::number(bytes.size()));
  EXPECT_TRUE(head.body.isEmpty());
  EXPECT_EQ(request("HEAD", path, {}, stranger.token).status, 404) << "another account's file";
  EXPECT_EQ(request("GET", path, {}, stranger.token).status, 404);
  EXPECT_EQ(request("GET", path, {}, std::nullopt).status, 401);

  restart();
  const Reply got = request("GET", path, {}, laptop.token);
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(got.body == bytes) << "the same " << bytes.size() << " bytes, got " << got.body.size();
  EXPECT_EQ(request("PUT", path, bytes, laptop.token).status, 201) << "sending it again is fine";
}

TEST_F(ServiceAssets, UploadsThatLieOrComeWithoutALengthLeaveNothing) {
  routeLimits.assetBytes = 1000;
  restart();
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray bytes("the file's bytes");
  const QString path = QStringLiteral("v1/assets/") + digestOf(bytes);

  const Reply wrong = request("PUT", path, "other bytes", desk.token);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_FALSE(wrong.error().isEmpty());
  EXPECT_EQ(request("HEAD", path, {}, desk.token).status, 404);
  EXPECT_EQ(
      request("PUT", QStringLiteral("v1/assets/") + digestOf(QByteArray(1001, 'x')), QByteArray(1001, 'x'), desk.token)
          .status,
      413);
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/ABC"), bytes, desk.token).status, 404) << "not a digest";

  const QByteArray head =
      "PUT /" + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + desk.token.toUtf8() + "\r\n";
  EXPECT_TRUE(rawExchange(head + "Connection: close\r\n\r\n").first.startsWith("HTTP/1.1 411"));
  // The connection ends before the announced bytes came.
  rawExchange(head + "Content-Length: 16\r\n\r\nthe file", 300);
  EXPECT_EQ(request("HEAD", path, {}, desk.token).status, 404);
  const auto filesLeft = [&] {
    QDirIterator left(folder.filePath(QStringLiteral("assets")), QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    return left.hasNext();
  };
  EXPECT_TRUE(runUntil([&] { return !filesLeft(); }, 5000)) << "no temporary file stays";

  EXPECT_EQ(request("PUT", path, bytes, desk.token).status, 201);
  EXPECT_EQ(request("GET", path, {}, desk.token).body, bytes);
}

} // namespace
} // namespace velmora::service::testing
