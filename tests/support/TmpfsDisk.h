#pragma once
// A small disk for tests that fill one: a size-limited tmpfs mounted inside
// a user and mount namespace of the test's own (skipped where the system
// allows none). runInside() needs the test's application to exist.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>

namespace velmora::testing {

// A size-limited tmpfs. Only a process inside a user and mount namespace of
// its own may mount one without privileges, and SQLite resolves a path
// through /proc/<pid>/root back into the caller's own namespace, so the
// whole test runs there: the calling test starts this binary again under
// `unshare -rm` with only itself selected (runInside()), and that copy,
// where inside() holds, mounts the disk, runs the program and checks what it
// left. Where no namespace can be made the test skips (the in-process tests
// cover the same paths with a fault-injecting SQLite layer,
// tests/support/FullDiskVfs.h).
class TmpfsDisk {
public:
  static bool inside() { return qEnvironmentVariableIsSet("VELMORA_SMALL_DISK_INSIDE"); }

  // Runs the current test again inside a namespace; skips the calling test
  // when none can be made, fails it when the copy inside failed.
  static void runInside() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_SMALL_DISK_INSIDE"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral("unshare"),
               {QStringLiteral("-rm"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!copy.waitForStarted(5000)) GTEST_SKIP() << "unshare is not available";
    copy.waitForFinished(300000);
    const QString said = QString::fromUtf8(copy.readAll());
    // unshare itself says so when the system allows no such namespace.
    if (said.startsWith(QStringLiteral("unshare: unshare failed")) ||
        said.startsWith(QStringLiteral("unshare: cannot")))
      GTEST_SKIP() << "no user and mount namespace here: " << said.toStdString();
    if (said.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << said.toStdString();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0) << said.toStdString();
  }

  // Inside only: mounts a tmpfs of `bytes` on a temporary folder.
  explicit TmpfsDisk(qint64 bytes) {
    if (!inside() || !mountPoint_.isValid()) return;
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), mountPoint_.path()});
    mounted_ = mount.waitForFinished(10000) && mount.exitCode() == 0;
  }
  ~TmpfsDisk() {
    if (!mounted_) return;
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint_.path()});
  }
  TmpfsDisk(const TmpfsDisk&) = delete;
  TmpfsDisk& operator=(const TmpfsDisk&) = delete;

  bool available() const { return mounted_; }
  QString path() const { return mountPoint_.path(); }

  qint64 bytesFree() const {
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(path()).constData(), &status) != 0) return -1;
    return qint64(status.f_bavail) * qint64(status.f_frsize);
  }

  // Takes all but about `leave` bytes with a filler file (0: all of it).
  void fill(qint64 leave) {
    QFile filler(path() + QStringLiteral("/filler"));
    filler.open(QIODevice::Append | QIODevice::Unbuffered);
    const QByteArray block(64 * 1024, 'f');
    while (bytesFree() > leave)
      if (filler.write(block.constData(), std::min<qint64>(block.size(), bytesFree() - leave)) <= 0) break;
  }
  void freeUp() { QFile::remove(path() + QStringLiteral("/filler")); }

private:
  QTemporaryDir mountPoint_;
  bool mounted_ = false;
};

} // namespace velmora::testing
