#pragma once
// What the import sheet works with beyond the store: the commit's disk and
// work queue, the export picker, revealing a file in the file manager and
// opening a workspace. The shell supplies the real ones; tests their own.

#include <QString>

#include <functional>
#include <memory>

class QDBusConnection;
class QWidget;

namespace velmora {

class ExportPicker;
class LibraryDisk;
class TaskQueue;

struct NotionImportServices {
  LibraryDisk* disk = nullptr;
  TaskQueue* work = nullptr;
  // The picker for a sheet; the file dialog by default.
  std::function<std::unique_ptr<ExportPicker>(QWidget* parent)> picker;
  // Shows a file selected in the file manager (or a folder).
  std::function<void(const QString& path)> reveal;
  std::function<void(const QString& workspaceID)> openWorkspace;
  // The folder holding the staging root; the user's cache folder when empty.
  QString stagingBase;

  bool available() const { return disk && work; }
};

// The non-native file dialog: "Choose a Notion export", its message as a
// label, "Review export", ZIP files or all files; a folder may be chosen too.
std::unique_ptr<ExportPicker> fileDialogExportPicker(QWidget* parent);

// org.freedesktop.FileManager1.ShowItems on the session bus (or `bus`),
// asynchronously; without that service the containing folder opens through
// QDesktopServices.
void revealInFileManager(const QString& path);
void revealInFileManagerOn(const QString& path, const QDBusConnection& bus);

} // namespace velmora
