/*
 * Turns a prepared import into the content of its report and gives that content its JSON form.
 * NotionImportManifest::of takes the plan's files and issues, the joined adaptation notes and the
 * number of pages; the blocks of the pages are not carried over. The JsonCoding pairs then read
 * and write the manifest, and its list fields rely on the codings of the file and issue records.
 * Every function here works on its arguments alone and shares no state.
 */
#include "core/import/NotionImportRecords.h"

#include "core/foundation/JsonRecord.h"
#include "core/import/NotionIdentity.h"

#include <algorithm>

namespace velmora {

QString NotionImportPage::thoughtID() const {
  // The "page:" prefix is part of what is hashed into the id. resolveLink and importedPage build
  // the same string, so changing it in one place would break links and lookups.
  return NotionIdentity::stableID(QStringLiteral("page:") + id);
}

namespace {

// The extension after the last dot of the last path component, lower-cased.
QString lowerExtension(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot before the last slash belongs to a folder: "notes.v2/readme" has no extension, while
  // "notes/readme.MD" gives "md".
  if (dot < 0 || dot < slash) return {};
  return path.sliced(dot + 1).toLower();
}

} // namespace

int NotionImportPlan::assetCount() const {
  static const QString documents[] = {QStringLiteral("md"),  QStringLiteral("markdown"), QStringLiteral("html"),
                                      QStringLiteral("htm"), QStringLiteral("csv"),      QStringLiteral("css")};
  // A file without an extension gives an empty string, which is not in the list, so it counts as
  // an attachment.
  return static_cast<int>(std::count_if(files.begin(), files.end(), [](const NotionImportFile& file) {
    const QString extension = lowerExtension(file.path);
    return std::find(std::begin(documents), std::end(documents), extension) == std::end(documents);
  }));
}

std::vector<QString> NotionImportPlan::adaptations() const {
  // The set drops notes that several pages share; its own order is not the final one.
  std::set<QString> all;
  for (const NotionImportPage& page : pages) all.insert(page.adaptations.begin(), page.adaptations.end());
  // QString's operator< compares UTF-16 units, which differs from code-point
  // order above the surrogates; UTF-8 byte order is code-point order.
  std::vector<std::pair<QByteArray, QString>> keyed;
  keyed.reserve(all.size());
  for (const QString& text : all) keyed.emplace_back(text.toUtf8(), text);
  // U+FF5E sorts before U+1F4A1 here (first bytes EF and F0), whereas UTF-16 would put the emoji
  // first because its first unit is D83D.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QString> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, text] : keyed) sorted.push_back(std::move(text));
  return sorted;
}

NotionImportManifest NotionImportManifest::of(const NotionImportPlan& plan) {
  // Values are matched to fields by position. The manifest declares files before issues, the plan
  // the other way round. The cast is needed because braces reject narrowing from an unsigned size.
  return {plan.id,     plan.name,          plan.files,
          plan.issues, plan.adaptations(), static_cast<std::int64_t>(plan.pages.size())};
}

NotionImportFile JsonCoding<NotionImportFile>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The order follows the struct's declaration, not the JSON. Swapping the two strings would still
  // compile.
  return {r.required<QString>("path"), r.required<QString>("storedName"), r.required<std::int64_t>("bytes")};
}

void JsonCoding<NotionImportFile>::write(JsonWriter& w, const NotionImportFile& file) {
  // Fields are written in alphabetical order of their keys, which the report's sorted keys depend
  // on: prettyPrintedJson keeps the order it is given.
  w.beginObject();
  w.field("bytes", file.bytes);
  w.field("path", file.path);
  w.field("storedName", file.storedName);
  w.endObject();
}

NotionImportIssue JsonCoding<NotionImportIssue>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("path"), r.required<QString>("message")};
}

void JsonCoding<NotionImportIssue>::write(JsonWriter& w, const NotionImportIssue& issue) {
  w.beginObject();
  w.field("message", issue.message);
  w.field("path", issue.path);
  w.endObject();
}

NotionImportManifest JsonCoding<NotionImportManifest>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"),
          r.required<QString>("name"),
          r.required<std::vector<NotionImportFile>>("files"),
          r.required<std::vector<NotionImportIssue>>("issues"),
          r.required<std::vector<QString>>("adaptations"),
          r.required<std::int64_t>("pageCount")};
}

void JsonCoding<NotionImportManifest>::write(JsonWriter& w, const NotionImportManifest& manifest) {
  w.beginObject();
  w.field("adaptations", manifest.adaptations);
  w.field("files", manifest.files);
  w.field("id", manifest.id);
  w.field("issues", manifest.issues);
  w.field("name", manifest.name);
  w.field("pageCount", manifest.pageCount);
  w.endObject();
}

} // namespace velmora
