/*
 * Provides two desktop services for the import: a dialog that asks for the export, and a call that
 * shows a path in the file manager. The dialog blocks until it's answered and returns a path or
 * nothing. The reveal returns at once, and falls back to opening a folder if the D-Bus call fails.
 */
#include "Velmora/shell/NotionImportServices.h"

#include "Velmora/import/ExportPicker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace velmora {

namespace {

class FileDialogExportPicker final : public ExportPicker {
public:
  explicit FileDialogExportPicker(QWidget* parent) : parent_(parent) {}

  std::optional<QString> pickExport() override {
    QFileDialog dialog(parent_, exportPickerTexts::title);
    // The message below is added to the dialog's own layout, which a native dialog wouldn't show.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("ZIP archives (*.zip *.ZIP)"), QStringLiteral("All files (*)")});
    dialog.setLabelText(QFileDialog::Accept, exportPickerTexts::button);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      auto* message = new QLabel(exportPickerTexts::message, &dialog);
      message->setWordWrap(true);
      // A new last row across all columns, so the message moves none of the dialog's own widgets.
      grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // A folder is accepted as well as a file: "Review export" on a selected
    // folder takes that folder instead of opening it.
    QString folder;
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&folder](const QString& path) {
      folder = QFileInfo(path).isDir() ? path : QString();
    });
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // The dialog's own selection goes first; the folder noted above counts only when that is
    // empty.
    if (!chosen.isEmpty() && !chosen.front().isEmpty()) return chosen.front();
    if (!folder.isEmpty()) return folder;
    return std::nullopt;
  }

private:
  // Becomes null if the parent is destroyed before a pick, and the dialog then opens without a
  // parent.
  QPointer<QWidget> parent_;
};

} // namespace

std::unique_ptr<ExportPicker> fileDialogExportPicker(QWidget* parent) {
  return std::make_unique<FileDialogExportPicker>(parent);
}

void revealInFileManager(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Asynchronous, so a slow file manager can't freeze the window. The watcher has no parent and
  // must delete itself when the reply arrives.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
    watcher->deleteLater();
    if (!watcher->isError()) return;
    // No file manager service: the folder that holds it.
    const QFileInfo info(path);
    // A folder is opened itself, a file through its parent: /a/b.zip opens /a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? path : info.absolutePath()));
  });
}

} // namespace velmora
