// libFuzzer entry point for the update feed reader: any bytes give either a
// release within the limits the updater relies on (a version that is a safe
// folder name, an http(s) archive address with a host, a length within
// 1…512 MiB, a 64-byte signature) or an error with a message.
#include "Velmora/shell/updates/UpdateFeed.h"

#include "ReaderInvariants.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::expected<UpdateRelease, UpdateFeedError> release = readUpdateFeed(body);
  if (!release) {
    fuzzing::require(!release.error().message.isEmpty());
    if (body.size() > kMaximumFeedBytes) fuzzing::require(release.error().problem == UpdateFeedProblem::tooLarge);
    return 0;
  }
  fuzzing::require(body.size() <= kMaximumFeedBytes);
  static const QRegularExpression folderName(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._-]{0,63}$"));
  fuzzing::require(folderName.match(release->version).hasMatch());
  fuzzing::require(!release->version.contains(QLatin1String("..")));
  const QString scheme = release->archive.scheme();
  fuzzing::require(scheme == QLatin1String("https") || scheme == QLatin1String("http"));
  fuzzing::require(!release->archive.host().isEmpty());
  fuzzing::require(release->length >= 1 && release->length <= kMaximumArchiveBytes);
  fuzzing::require(release->signature.size() == 64);
  // Comparing with any version never fails.
  fuzzing::require(compareVersions(release->version, release->version) == 0);
  return 0;
}
