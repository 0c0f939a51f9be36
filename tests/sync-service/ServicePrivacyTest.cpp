// What another user of the machine can take from the service's data
// folder: nothing it can read (folders 0700, files 0600, whatever the
// umask, and an earlier folder left open is closed), and no sign-in code
// from a copy of the database, where codes are kept only under the
// service's own key.
#include "ServiceFixture.h"

#include "sync-service/service/ServiceKey.h"
#include "sync-service/service/ServiceSecrets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace velmora::service::testing {
namespace {

int modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 07777);
}

// The umask a careless account has, for the life of a test.
class OpenUmask {
public:
  OpenUmask() : previous_(::umask(022)) {}
  ~OpenUmask() { ::umask(previous_); }

private:
  mode_t previous_;
};

QByteArray fileBytes(int size, char fill) {
  return QByteArray(size, fill);
}
QString digestName(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

using ServicePrivacy = ServiceFixture;

TEST_F(ServicePrivacy, EverythingItKeepsIsItsOwnersOnlyWhateverTheUmask) {
  OpenUmask umask;
  server.reset();
  QDir(folder.path()).removeRecursively();
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  ASSERT_EQ(
      exchange(desk, {row(QStringLiteral("thought:T1"), QStringLiteral("p"), 1, std::nullopt)}, QStringLiteral("0"))
          .status,
      200);
  const QByteArray file = fileBytes(4096, 'f');
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + digestName(file), file, desk.token).status, 201);

  const QString data = folder.path();
  const QString account = data + QStringLiteral("/assets/") + desk.accountID;
  struct Expected {
    QString path;
    int mode;
  };
  const Expected expected[] = {
      {data, 0700},
      {data + QStringLiteral("/service.sqlite"), 0600},
      {data + QStringLiteral("/service.sqlite-wal"), 0600},
      {data + QStringLiteral("/service.sqlite-shm"), 0600},
      {data + QStringLiteral("/service.key"), 0600},
      {data + QStringLiteral("/assets"), 0700},
      {account, 0700},
      {account + u'/' + digestName(file), 0600},
  };
  for (const Expected& e : expected) EXPECT_EQ(modeOf(e.path), e.mode) << e.path.toStdString();
}

TEST_F(ServicePrivacy, AFolderAnEarlierServiceLeftOpenIsClosed) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray file = fileBytes(1000, 'g');
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + digestName(file), file, desk.token).status, 201);
  server.reset();
  const QString data = folder.path();
  const QString stored = data + QStringLiteral("/assets/") + desk.accountID + u'/' + digestName(file);
  for (const QString& path :
       {data, data + QStringLiteral("/assets"), data + QStringLiteral("/assets/") + desk.accountID})
    ::chmod(QFile::encodeName(path).constData(), 0755);
  for (const QString& path : {data + QStringLiteral("/service.sqlite"), data + QStringLiteral("/service.key"), stored})
    ::chmod(QFile::encodeName(path).constData(), 0644);

  start(0);
  EXPECT_EQ(modeOf(data), 0700);
  EXPECT_EQ(modeOf(data + QStringLiteral("/assets")), 0700);
  EXPECT_EQ(modeOf(data + QStringLiteral("/assets/") + desk.accountID), 0700);
  EXPECT_EQ(modeOf(data + QStringLiteral("/service.sqlite")), 0600);
  EXPECT_EQ(modeOf(data + QStringLiteral("/service.key")), 0600);
  EXPECT_EQ(modeOf(stored), 0600);
}

// The attempt's id and the digest of the code waiting for it, as a copy of
// the database shows them.
std::pair<QString, QByteArray> waitingCode(ServiceDatabase& db) {
  auto statement = db.prepare("SELECT id, code FROM attempts WHERE length(code) > 0");
  EXPECT_TRUE(statement && statement->step().value_or(false));
  return {statement->text(0), statement->blob(1)};
}

TEST_F(ServicePrivacy, ACopyOfTheDatabaseDoesNotGiveAwayACode) {
  const QString id = startAttempt(secret('d'));
  ASSERT_EQ(request("POST", QStringLiteral("v1/auth/email/send"),
                    attemptBody(id, QStringLiteral("email"), QStringLiteral("someone@example.com")))
                .status,
            200);
  const auto [attemptID, digest] = waitingCode(server->database());
  ASSERT_EQ(attemptID, id);

  // Every six-digit code, hashed as an attacker with the attempt id would.
  std::optional<int> recovered;
  for (int code = 0; code < 1'000'000 && !recovered; ++code) {
    const QString typed = QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
    if (QCryptographicHash::hash((attemptID + u':' + typed).toUtf8(), QCryptographicHash::Sha256) == digest)
      recovered = code;
  }
  EXPECT_FALSE(recovered) << "the code was recovered from its digest: " << *recovered;

  // It is kept under the service's key, which only the service can read.
  QFile keyFile(folder.path() + u'/' + ServiceKey::fileName());
  ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
  const QString sent = mailer.codes[QStringLiteral("someone@example.com")];
  EXPECT_EQ(digest, keyedDigest(keyFile.readAll(), attemptID + u':' + sent));
}

TEST_F(ServicePrivacy, CodesWaitingUnderAnOlderDigestAreGivenUpAndNewOnesWork) {
  const QString email = QStringLiteral("someone@example.com");
  const QString id = startAttempt(secret('d'));
  ASSERT_EQ(
      request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(id, QStringLiteral("email"), email)).status,
      200);
  const QString code = mailer.codes[email];
  // As an earlier service kept it: a plain digest, and no key file.
  auto statement = server->database().prepare("UPDATE attempts SET code = ?1 WHERE id = ?2");
  ASSERT_TRUE(statement);
  statement->bind(1, secretDigest(id + u':' + code)).bind(2, id);
  ASSERT_TRUE(statement->run());
  server.reset();
  ASSERT_TRUE(QFile::remove(folder.path() + u'/' + ServiceKey::fileName()));

  start(0);
  const Reply old =
      request("POST", QStringLiteral("v1/auth/email/verify"), attemptBody(id, QStringLiteral("code"), code));
  EXPECT_EQ(old.status, 400);
  EXPECT_EQ(old.error(), QStringLiteral("No code is waiting for this sign-in. Request one."));
  ASSERT_EQ(
      request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(id, QStringLiteral("email"), email)).status,
      200);
  const Reply fresh = request("POST", QStringLiteral("v1/auth/email/verify"),
                              attemptBody(id, QStringLiteral("code"), mailer.codes[email]));
  EXPECT_EQ(fresh.status, 200) << fresh.body.toStdString();
}

} // namespace
} // namespace velmora::service::testing
