#pragma once
// Makes a file or folder unwritable for the life of the object, also for a
// test run as root: the write permissions are cleared and, where the process
// could still write (a privileged user), the file system's immutable
// attribute is set as well. effective() says whether it worked; a test
// skips when it didn't.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora::testing {

class WriteProtection {
public:
  explicit WriteProtection(QString path) : path_(std::move(path)) {
    permissions_ = QFile::permissions(path_);
    QFile::setPermissions(path_, permissions_ & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther));
    if (writable()) immutable_ = setImmutable(true);
  }
  ~WriteProtection() { lift(); }
  WriteProtection(const WriteProtection&) = delete;
  WriteProtection& operator=(const WriteProtection&) = delete;

  bool effective() const { return !writable(); }

  void lift() {
    if (lifted_) return;
    lifted_ = true;
    if (immutable_) setImmutable(false);
    QFile::setPermissions(path_, permissions_);
  }

private:
  bool writable() const { return ::access(QFile::encodeName(path_).constData(), W_OK) == 0; }

  bool setImmutable(bool on) const {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  QString path_;
  QFileDevice::Permissions permissions_;
  bool immutable_ = false;
  bool lifted_ = false;
};

} // namespace velmora::testing
