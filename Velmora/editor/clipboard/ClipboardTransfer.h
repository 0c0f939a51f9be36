#pragma once
// What a clipboard reader process hands back: it says first that it is
// about to ask the clipboard's owner, then which formats the owner offers
// (the owner answered), then each format's bytes, then that it is done.
// Each part is written as soon as it is known, so the reader's parent can
// tell an owner that never answers from one that is only slow to send.
//
//   asking\n
//   formats <count>\n<format>\n…
//   data <format> <byte count>\n<bytes>
//   end\n

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

struct ClipboardContents {
  QStringList formats;
  std::vector<std::pair<QString, QByteArray>> data;
  friend bool operator==(const ClipboardContents&, const ClipboardContents&) = default;
};

namespace ClipboardTransfer {

QByteArray asking();
QByteArray formats(const QStringList& formats);
QByteArray data(const QString& format, const QByteArray& bytes);
QByteArray end();

// How far a transfer has come, from what arrived of it so far.
struct Read {
  bool asking = false;
  bool answered = false;
  bool ended = false;
  // Malformed: the reader said something else.
  bool broken = false;
  ClipboardContents contents;
};
Read read(const QByteArray& arrived);

} // namespace ClipboardTransfer
} // namespace velmora
