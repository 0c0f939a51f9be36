#pragma once
// "Import report.json": the batch's NotionImportManifest as one JSON object,
// keys sorted, pretty-printed (two spaces of indentation, one member or
// element per line, empty containers as "{}" and "[]"). Reading accepts any
// valid JSON with the required keys.

#include "core/foundation/JsonError.h"
#include "core/import/NotionImportRecords.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>

namespace velmora {

inline constexpr QLatin1StringView kImportReportName("Import report.json");

std::expected<QByteArray, JsonError> encodeImportReport(const NotionImportManifest& manifest);
std::expected<NotionImportManifest, JsonError> decodeImportReport(QByteArrayView json);

// Compact JSON re-indented as described above; the tokens are unchanged.
QByteArray prettyPrintedJson(QByteArrayView compact);

} // namespace velmora
