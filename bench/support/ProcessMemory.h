#pragma once
// A running process's resident memory, as the kernel reports it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora {

// Resident memory of process `pid` in MB (VmRSS, kB / 1024); 0 when unknown.
inline double residentMegabytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

} // namespace velmora
