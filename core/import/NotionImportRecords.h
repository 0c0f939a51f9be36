#pragma once
// The records that pass between the steps of a Notion import.
//
// - NotionImportFile: one file taken from the export: its normalised export
//   path, the name of its copy under the batch's "files" folder (the
//   lower-case SHA-256 of its bytes) and its size.
// - NotionImportIssue: something left out, with one sentence for the user;
//   id() is path + ":" + message.
// - NotionImportPage: one converted page ready to become a thought;
//   thoughtID() is the stable id of "page:" + id.
// - NotionImportPlan: a prepared import, held between preparing and
//   committing; never written anywhere. assetCount() counts the files that
//   become attachments (every extension but md, markdown, html, htm, csv and
//   css, no extension included); adaptations() joins the pages' notes without
//   duplicates in code-point order.
// - NotionImportManifest: the content of "Import report.json".
//
// JSON (files, issues and the report): keys are the field names, all
// required on reading, unknown keys ignored.

#include "core/foundation/JsonCoding.h"
#include "core/import/ImportedSource.h"
#include "core/model/Block.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

struct NotionImportFile {
  QString path;
  QString storedName;
  std::int64_t bytes = 0;

  friend bool operator==(const NotionImportFile&, const NotionImportFile&) = default;
};

struct NotionImportIssue {
  QString path;
  QString message;

  QString id() const { return path + QLatin1Char(':') + message; }

  friend bool operator==(const NotionImportIssue&, const NotionImportIssue&) = default;
};

struct NotionImportPage {
  QString id;
  QString title;
  QString path;
  std::optional<QString> parentID;
  std::vector<Block> blocks;
  std::set<QString> adaptations;
  ImportedSource source;
  bool isDatabase = false;

  // The id of the thought this page becomes.
  QString thoughtID() const;

  friend bool operator==(const NotionImportPage&, const NotionImportPage&) = default;
};

struct NotionImportPlan {
  QString id;
  QString name;
  std::vector<NotionImportPage> pages;
  std::vector<NotionImportIssue> issues;
  std::vector<NotionImportFile> files;
  // The batch folder.
  QString folder;
  // The batch's "Original Notion export.zip" when the export was a ZIP.
  std::optional<QString> sourceArchive;

  int assetCount() const;
  std::vector<QString> adaptations() const;

  friend bool operator==(const NotionImportPlan&, const NotionImportPlan&) = default;
};

struct NotionImportManifest {
  QString id;
  QString name;
  std::vector<NotionImportFile> files;
  std::vector<NotionImportIssue> issues;
  std::vector<QString> adaptations;
  std::int64_t pageCount = 0;

  static NotionImportManifest of(const NotionImportPlan& plan);

  friend bool operator==(const NotionImportManifest&, const NotionImportManifest&) = default;
};

template <>
struct JsonCoding<NotionImportFile> {
  static NotionImportFile read(const JsonValue& v);
  static void write(JsonWriter& w, const NotionImportFile& file);
};

template <>
struct JsonCoding<NotionImportIssue> {
  static NotionImportIssue read(const JsonValue& v);
  static void write(JsonWriter& w, const NotionImportIssue& issue);
};

template <>
struct JsonCoding<NotionImportManifest> {
  static NotionImportManifest read(const JsonValue& v);
  static void write(JsonWriter& w, const NotionImportManifest& manifest);
};

} // namespace velmora
