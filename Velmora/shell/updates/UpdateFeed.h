#pragma once
// The update feed: where it is, how the program's information resource names
// it, and the small JSON document it serves. QtCore only, no I/O.
//
// The information resource is a map of text entries: the feed address under
// kFeedKey, the base64 Ed25519 public key that signs update archives under
// kPublicKeyKey, and the running version under kVersionKey. A build without
// a feed has no such entries, and then no updater is made.
//
// The feed document:
//   {"version": "1.4.0", "notes": "…", "archive": "https://…/Velmora-1.4.0.zip",
//    "length": 12345678, "signature": "<base64 Ed25519 signature of the archive>"}
// "notes" is optional; every other key is required, unknown keys are ignored.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <expected>
#include <optional>

namespace velmora {

inline constexpr const char* kFeedKey = "VelmoraUpdateFeedURL";
inline constexpr const char* kPublicKeyKey = "VelmoraUpdatePublicEDKey";
inline constexpr const char* kVersionKey = "CFBundleShortVersionString";

// Limits on what the network may hand us.
inline constexpr std::int64_t kMaximumFeedBytes = 1 << 20;
inline constexpr std::int64_t kMaximumArchiveBytes = std::int64_t(512) << 20;

// The validated feed address.
struct UpdateFeedConfiguration {
  QUrl url;

  // Nothing unless the information holds a feed address with a host and no
  // user or password, and a public key of exactly 32 bytes; the address must
  // be https, or http on a loopback host when local feeds are allowed.
  static std::optional<UpdateFeedConfiguration> make(const QVariantMap& info, bool allowsLocalFeed);

  friend bool operator==(const UpdateFeedConfiguration&, const UpdateFeedConfiguration&) = default;
};

// The 32 bytes of the signing key, when the information holds a valid one.
std::optional<QByteArray> updatePublicKey(const QVariantMap& info);
// The running version; empty when the entry is missing or not text.
QString installedVersion(const QVariantMap& info);

// One release the feed offers.
struct UpdateRelease {
  QString version;
  QString notes;
  QUrl archive;
  std::int64_t length = 0;
  QByteArray signature; // 64 bytes

  friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

enum class UpdateFeedProblem { tooLarge, unreadable, invalid };

struct UpdateFeedError {
  UpdateFeedProblem problem = UpdateFeedProblem::invalid;
  QString message;

  friend bool operator==(const UpdateFeedError&, const UpdateFeedError&) = default;
};

// Reads a feed document strictly: a body over kMaximumFeedBytes, bad JSON, a
// missing or mistyped key, a version that is not 1…64 letters, digits,
// dots, hyphens and underscores (it names a folder), an archive address that is not
// http(s) with a host, a length outside 1…kMaximumArchiveBytes, or a
// signature that is not 64 bytes of base64 are errors.
std::expected<UpdateRelease, UpdateFeedError> readUpdateFeed(QByteArrayView body);

// Compares dotted versions numerically part by part ("1.10" > "1.9"; a
// missing part counts as 0; a part's leading digits count, the rest of it
// breaks ties as text). Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

} // namespace velmora
