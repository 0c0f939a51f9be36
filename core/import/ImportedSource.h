#pragma once
// Where an imported thought came from: the provider ("notion"), the page id as
// recorded at import, the page's web address, its path in the export, the
// digest of its source file, the import batch and the version of the
// conversion rules (absent in records from before versions were recorded).
//
// JSON: keys are the field names; "originalURL" and "conversionVersion" are
// written only when present, the other five are required strings.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>

#include <optional>

namespace velmora {

struct ImportedSource {
  QString provider;
  QString pageID;
  std::optional<QString> originalURL;
  QString originalPath;
  QString fingerprint;
  QString batchID;
  std::optional<int> conversionVersion;

  // The conversion rules this importer applies.
  static constexpr int kCurrentConversionVersion = 2;

  // A record as this importer writes it: provider "notion", current version.
  static ImportedSource notion(QString pageID, std::optional<QString> originalURL, QString originalPath,
                               QString fingerprint, QString batchID) {
    return {QStringLiteral("notion"), std::move(pageID),  std::move(originalURL),   std::move(originalPath),
            std::move(fingerprint),   std::move(batchID), kCurrentConversionVersion};
  }

  // Whether the record names the Notion importer as its provider.
  bool fromNotion() const { return provider == QLatin1StringView("notion"); }

  friend bool operator==(const ImportedSource&, const ImportedSource&) = default;
};

template <>
struct JsonCoding<ImportedSource> {
  static ImportedSource read(const JsonValue& v);
  static void write(JsonWriter& w, const ImportedSource& source);
};

} // namespace velmora
