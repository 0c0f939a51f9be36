// The update feed as data: which information makes an updater, what a feed
// document must hold, how versions compare, and which archives unpack.
#include "UpdateTestSupport.h"

#include "Velmora/shell/updates/UpdateArchive.h"
#include "Velmora/shell/updates/UpdateFeed.h"
#include "Velmora/shell/updates/UpdateInstall.h"
#include "Velmora/shell/updates/UpdateSignature.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An invalid QVariant leaves its entry out altogether, which tells a missing entry from one of the
// wrong type.
QVariantMap infoWith(QVariant feed, QVariant key) {
  QVariantMap info;
  if (feed.isValid()) info.insert(QString::fromLatin1(kFeedKey), feed);
  if (key.isValid()) info.insert(QString::fromLatin1(kPublicKeyKey), key);
  return info;
}

// Each row goes through make() with its own feed, key and permission for local feeds. That
// permission only opens http to the machine itself: a remote http address and ftp are refused even
// with it.
TEST(UpdateFeedConfiguration, OnlyValidSettingsMakeAnUpdater) {
  // The key must decode to exactly 32 bytes; the rows with 31 and 33 bytes sit on either side.
  const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
  struct Case {
    const char* name;
    QVariant feed;
    QVariant key;
    bool local;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"https", QStringLiteral("https://updates.example/feed.json"), key, false, true},
      {"https with local feeds allowed", QStringLiteral("https://updates.example/feed.json"), key, true, true},
      {"no feed entry", QVariant(), key, false, false},
      {"a feed that is not text", QVariant(42), key, false, false},
      {"not an address", QStringLiteral("https://exa mple/%%"), key, false, false},
      {"an empty host", QStringLiteral("https:///feed.json"), key, false, false},
      {"a user", QStringLiteral("https://someone@updates.example/feed.json"), key, false, false},
      {"a password", QStringLiteral("https://a:b@updates.example/feed.json"), key, false, false},
      {"no key", QStringLiteral("https://updates.example/feed.json"), QVariant(), false, false},
      {"a key that is not text", QStringLiteral("https://updates.example/feed.json"), QVariant(QByteArray(32, 'k')),
       false, false},
      {"31 bytes", QStringLiteral("https://updates.example/feed.json"),
       QString::fromLatin1(QByteArray(31, 'k').toBase64()), false, false},
      {"33 bytes", QStringLiteral("https://updates.example/feed.json"),
       QString::fromLatin1(QByteArray(33, 'k').toBase64()), false, false},
      {"not base64", QStringLiteral("https://updates.example/feed.json"), QStringLiteral("not*base64!"), false, false},
      {"http remote", QStringLiteral("http://updates.example/feed.json"), key, true, false},
      {"http localhost, local allowed", QStringLiteral("http://localhost:8080/feed.json"), key, true, true},
      {"http localhost, not allowed", QStringLiteral("http://localhost:8080/feed.json"), key, false, false},
      {"http 127.0.0.1", QStringLiteral("http://127.0.0.1/feed.json"), key, true, true},
      {"http [::1]", QStringLiteral("http://[::1]:9/feed.json"), key, true, true},
      {"ftp", QStringLiteral("ftp://updates.example/feed.json"), key, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<UpdateFeedConfiguration> made = UpdateFeedConfiguration::make(infoWith(c.feed, c.key), c.local);
    EXPECT_EQ(made.has_value(), c.valid);
    if (made) {
      // The address is kept as given, port and IPv6 host included.
      EXPECT_EQ(made->url, QUrl(c.feed.toString()));
    }
  }
  // A missing version and one that is not text both read as empty; the number 3 is not turned into
  // "3".
  EXPECT_EQ(installedVersion({}), QString());
  EXPECT_EQ(installedVersion({{QString::fromLatin1(kVersionKey), 3}}), QString());
  EXPECT_EQ(installedVersion({{QString::fromLatin1(kVersionKey), QStringLiteral("1.2")}}), QStringLiteral("1.2"));
}

// Starts from a document that reads well, then spoils it in one way after another and checks which
// problem is reported.
TEST(UpdateFeedReading, AGoodDocumentAndEveryWayOneIsBad) {
  const QString signature = QString::fromLatin1(QByteArray(64, 's').toBase64());
  // The arguments are raw JSON, so text needs its own quotes: "2" makes a number and "\"2.0\"" a
  // string. That lets a row give a value of the wrong type. The extra member shows that unknown
  // ones are ignored.
  auto document = [&](const QString& version, const QString& archive, const QString& length, const QString& sig) {
    return QStringLiteral(R"({"version":%1,"archive":%2,"length":%3,"signature":%4,"extra":[1]})")
        .arg(version, archive, length, sig)
        .toUtf8();
  };
  const QString goodArchive = QStringLiteral("\"https://updates.example/Velmora-2.0.zip\"");
  const QString goodSignature = QLatin1Char('"') + signature + QLatin1Char('"');
  std::expected<UpdateRelease, UpdateFeedError> good =
      readUpdateFeed(document(QStringLiteral("\"2.0\""), goodArchive, QStringLiteral("1234"), goodSignature));
  // Prints the reader's own message if the good document is refused, and stops before the value is
  // read.
  ASSERT_TRUE(good.has_value()) << good.error().message.toStdString();
  EXPECT_EQ(good->version, QStringLiteral("2.0"));
  EXPECT_EQ(good->notes, QString()) << "notes are optional";
  EXPECT_EQ(good->archive, QUrl(QStringLiteral("https://updates.example/Velmora-2.0.zip")));
  EXPECT_EQ(good->length, 1234);
  // The signature comes back decoded, as 64 raw bytes rather than base64.
  EXPECT_EQ(good->signature, QByteArray(64, 's'));

  struct Case {
    const char* name;
    QByteArray body;
    UpdateFeedProblem problem;
  };
  // Text that doesn't parse is unreadable; text that parses but breaks a rule is invalid. The rows
  // made with document() spoil one value each. The length limit is 512 * 1024 * 1024 = 536870912,
  // so 536870913 is the first one refused. The last body is only spaces, which is no JSON either,
  // yet it is reported as too large: the size is checked before parsing.
  const std::vector<Case> cases = {
      {"not JSON", "{\"version\": ", UpdateFeedProblem::unreadable},
      {"not an object", "[1, 2]", UpdateFeedProblem::invalid},
      {"no version", R"({"archive":"https://a.example/x.zip","length":1,"signature":"x"})", UpdateFeedProblem::invalid},
      {"a number for the version", document("2", goodArchive, "1", goodSignature), UpdateFeedProblem::invalid},
      {"a path for the version", document("\"../../x\"", goodArchive, "1", goodSignature), UpdateFeedProblem::invalid},
      {"a slash in the version", document("\"2.0/x\"", goodArchive, "1", goodSignature), UpdateFeedProblem::invalid},
      {"an empty version", document("\"\"", goodArchive, "1", goodSignature), UpdateFeedProblem::invalid},
      {"a file archive", document("\"2.0\"", "\"file:///tmp/x.zip\"", "1", goodSignature), UpdateFeedProblem::invalid},
      {"an ftp archive", document("\"2.0\"", "\"ftp://a.example/x.zip\"", "1", goodSignature),
       UpdateFeedProblem::invalid},
      {"an archive without host", document("\"2.0\"", "\"https:///x.zip\"", "1", goodSignature),
       UpdateFeedProblem::invalid},
      {"a length of 0", document("\"2.0\"", goodArchive, "0", goodSignature), UpdateFeedProblem::invalid},
      {"a negative length", document("\"2.0\"", goodArchive, "-5", goodSignature), UpdateFeedProblem::invalid},
      {"over 512 MiB", document("\"2.0\"", goodArchive, "536870913", goodSignature), UpdateFeedProblem::invalid},
      {"a text length", document("\"2.0\"", goodArchive, "\"12\"", goodSignature), UpdateFeedProblem::invalid},
      {"a short signature", document("\"2.0\"", goodArchive, "1", "\"" + QByteArray(63, 's').toBase64() + "\""),
       UpdateFeedProblem::invalid},
      {"a signature not base64", document("\"2.0\"", goodArchive, "1", "\"!!\""), UpdateFeedProblem::invalid},
      {"over 1 MiB", QByteArray(kMaximumFeedBytes + 1, ' '), UpdateFeedProblem::tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::expected<UpdateRelease, UpdateFeedError> read = readUpdateFeed(c.body);
    // Must stop here on failure, since error() may only be read when there is no value.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().problem, c.problem);
    EXPECT_FALSE(read.error().message.isEmpty());
  }
  // Exactly 512 MiB is allowed.
  EXPECT_TRUE(readUpdateFeed(document("\"2.0\"", goodArchive, "536870912", goodSignature)).has_value());
}

// Compared as text, "1.10" would come before "1.9"; as numbers, 10 is more than 9. A missing part
// counts as zero, so "2.0" equals "2", and a version with a letter suffix such as "1.0b1" comes
// before the plain "1.0".
TEST(UpdateVersions, CompareNumericallyPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (const Case& c : std::vector<Case>{{"1.10", "1.9", 1},
                                         {"1.9", "1.10", -1},
                                         {"2.0", "2", 0},
                                         {"2.0.1", "2.0", 1},
                                         {"0.1.0", "0.1.0", 0},
                                         {"1.0b2", "1.0b1", 1},
                                         {"1.0", "1.0b1", -1},
                                         {"10", "9.9.9", 1}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // The result is exactly -1, 0 or 1, not just a number with the right sign.
    EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
  }
}

// Changes the key, the message and the signature one at a time; each change alone must make the
// check fail.
TEST(UpdateSignature, OnlyTheKeysOwnSignatureOverTheseBytesVerifies) {
  testing::SigningKey key;
  testing::SigningKey other;
  const QByteArray message("the archive's bytes");
  const QByteArray signature = key.sign(message);
  EXPECT_TRUE(verifyEd25519(key.publicKey(), signature, message));
  EXPECT_FALSE(verifyEd25519(other.publicKey(), signature, message));
  EXPECT_FALSE(verifyEd25519(key.publicKey(), signature, QByteArray("the archive's byteS")));
  QByteArray flipped = signature;
  // Flips a single bit of one byte, the smallest change a signature can have.
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  EXPECT_FALSE(verifyEd25519(key.publicKey(), flipped, message));
  // A key that is one byte short gives false like any other mismatch.
  EXPECT_FALSE(verifyEd25519(key.publicKey().left(31), signature, message));

  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("a.zip"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(message);
  // Closing writes out what QFile still buffers, so the check below reads the whole message from
  // disk.
  out.close();
  EXPECT_TRUE(verifyArchiveSignature(file, key.publicKey(), signature).has_value());
  EXPECT_EQ(verifyArchiveSignature(file, other.publicKey(), signature).error(),
            QStringLiteral("The update archive’s signature is not valid."));
  // A file that can't be opened is an error as well, not an empty message to verify.
  EXPECT_FALSE(verifyArchiveSignature(folder.filePath(QStringLiteral("missing.zip")), key.publicKey(), signature));
}

// Tests the rule for entry names by itself first, then whole archives: one good, one with a name
// that leaves the folder, one with a link and one that is no archive.
TEST(UpdateArchive, UnpacksFilesKeepingExecutableAndRefusesNamesOutsideTheFolder) {
  for (const char* name : {"velmora", "lib/libx.so", "share/a b/c.txt", "dir/"})
    EXPECT_TRUE(safeArchiveEntryName(QString::fromUtf8(name))) << name;
  // Refused are the empty name, an absolute path, any ".." part and a backslash. "./x" and "a//b"
  // would stay inside the folder, but are refused too, so only plain relative names pass.
  for (const char* name : {"", "/etc/passwd", "../x", "a/../../x", "a\\b", "./x", "a//b"})
    EXPECT_FALSE(safeArchiveEntryName(QString::fromUtf8(name))) << name;

  QTemporaryDir folder;
  const QString archive = folder.filePath(QStringLiteral("good.zip"));
  testing::makeZip(archive,
                   {{QStringLiteral("velmora"), "#!/bin/sh\n", true}, {QStringLiteral("share/readme.txt"), "hello"}});
  const QString into = folder.filePath(QStringLiteral("out"));
  ASSERT_TRUE(unpackUpdateArchive(archive, into).has_value());
  // The script was packed as executable and the text file was not; each must come out the way it
  // went in.
  EXPECT_TRUE(QFileInfo(into + QStringLiteral("/velmora")).isExecutable());
  EXPECT_FALSE(QFileInfo(into + QStringLiteral("/share/readme.txt")).isExecutable());

  const QString escaping = folder.filePath(QStringLiteral("escaping.zip"));
  // The harmless entry comes first on purpose: unpacking entry by entry would have written ok.txt
  // before reaching the bad name.
  testing::makeZip(escaping, {{QStringLiteral("ok.txt"), "fine"}, {QStringLiteral("../outside.txt"), "no"}});
  const QString refused = folder.filePath(QStringLiteral("refused"));
  EXPECT_FALSE(unpackUpdateArchive(escaping, refused).has_value());
  EXPECT_FALSE(QFileInfo::exists(refused + QStringLiteral("/ok.txt"))) << "nothing is written before every name passed";
  // Unpacked into refused, "../outside.txt" would land here, one folder up.
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("outside.txt"))));

  const QString linked = folder.filePath(QStringLiteral("linked.zip"));
  // The name "link" passes the name rule, so the refusal has to come from the kind of entry.
  testing::makeZip(linked, {{QStringLiteral("link"), "/etc/passwd", false, true}});
  EXPECT_FALSE(unpackUpdateArchive(linked, folder.filePath(QStringLiteral("link-out"))).has_value());

  const QString garbage = folder.filePath(QStringLiteral("garbage.zip"));
  QFile bad(garbage);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Begins with the two letters a zip file starts with, but nothing after them forms an archive.
  bad.write("PK not really");
  bad.close();
  EXPECT_FALSE(unpackUpdateArchive(garbage, folder.filePath(QStringLiteral("garbage-out"))).has_value());
}

// Sets up a staged folder and a program folder that overlap in one file, so that replacing, adding
// and leaving alone can each be seen after one install.
TEST(UpdateInstall, ReplacesTheProgramFoldersFilesAndKeepsOthers) {
  QTemporaryDir folder;
  const QString staged = folder.filePath(QStringLiteral("staged"));
  const QString program = folder.filePath(QStringLiteral("program"));
  QDir().mkpath(staged + QStringLiteral("/lib"));
  QDir().mkpath(program);
  // The file is closed when the lambda returns, so its bytes are on disk before the install reads
  // them.
  auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write(staged + QStringLiteral("/velmora"), "new program");
  // A newly written file is not executable. The bit is set here so that the check after the
  // install can show it was carried over.
  QFile::setPermissions(staged + QStringLiteral("/velmora"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  write(staged + QStringLiteral("/lib/part.so"), "new part");
  write(program + QStringLiteral("/velmora"), "old program");
  write(program + QStringLiteral("/settings.local"), "kept");

  // The program folder has no lib folder yet, so the install must also create it for part.so.
  ASSERT_TRUE(installStagedUpdate(staged, program).has_value());
  // Gives empty bytes when the file can't be opened, so a missing file fails the comparison below.
  auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_EQ(read(program + QStringLiteral("/velmora")), "new program");
  EXPECT_TRUE(QFileInfo(program + QStringLiteral("/velmora")).isExecutable());
  EXPECT_EQ(read(program + QStringLiteral("/lib/part.so")), "new part");
  EXPECT_EQ(read(program + QStringLiteral("/settings.local")), "kept");
  // No file under this suffix may be left beside the program once the install has succeeded.
  EXPECT_TRUE(QDir(program).entryList({QStringLiteral("*.velmora-update")}, QDir::Files).isEmpty());

  // A staged folder that doesn't exist is reported as an error instead of counting as an install
  // with nothing to copy.
  EXPECT_FALSE(installStagedUpdate(folder.filePath(QStringLiteral("none")), program).has_value());
}

} // namespace
} // namespace velmora
