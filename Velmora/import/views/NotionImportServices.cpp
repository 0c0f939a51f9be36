#include "Velmora/import/views/NotionImportServices.h"

#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/import/ExportPicker.h"

#include "core/foundation/NextTurn.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(exportDialogLog, "velmora.import", QtWarningMsg)

// Accepts a selected folder as well as a file. The stock dialog opens a
// folder on "Review export" instead (an unzipped export is a folder), and
// names the button "Open" while one is selected.
class ExportDialog final : public QFileDialog {
public:
  explicit ExportDialog(QWidget* parent) : QFileDialog(parent, exportPickerTexts::title) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({QStringLiteral("ZIP archives (*.zip *.ZIP)"), QStringLiteral("All files (*)")});
    setLabelText(QFileDialog::Accept, exportPickerTexts::button);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      auto* message = new QLabel(exportPickerTexts::message, this);
      message->setWordWrap(true);
      grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // After the dialog's own relabelling, which runs on the same changes.
    auto keepLabel = [this] {
      QMetaObject::invokeMethod(
          this, [this] { setLabelText(QFileDialog::Accept, exportPickerTexts::button); }, Qt::QueuedConnection);
    };
    connect(this, &QFileDialog::currentChanged, this, keepLabel);
    if (auto* name = findChild<QLineEdit*>()) connect(name, &QLineEdit::textChanged, this, keepLabel);
  }

  // Once accepted: the folder, or the file the dialog accepted.
  std::optional<QString> chosen() const {
    if (chosen_) return chosen_;
    const QStringList selected = selectedFiles();
    return selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.front());
  }

  void accept() override {
    const QStringList selected = selectedFiles();
    if (selected.size() == 1 && QFileInfo(selected.front()).isDir()) {
      chosen_ = selected.front();
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }

protected:
  // Once shown with its name field ready (tests of the real program type a
  // path into it).
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    onNextTurn(this, [] { qCInfo(exportDialogLog, "export dialog shows"); });
  }

private:
  std::optional<QString> chosen_;
};

class FileDialogExportPicker final : public ExportPicker {
public:
  explicit FileDialogExportPicker(QWidget* parent) : parent_(parent) {}

  // Over the sheet, without a loop of its own: the sheet may close
  // meanwhile, and the dialog with it, unanswered.
  void pickExport(std::function<void(std::optional<QString>)> picked) override {
    auto* dialog = new ExportDialog(parent_);
    openOverWindow(dialog, dialog, [dialog, picked = std::move(picked)](int result) mutable {
      std::optional<QString> chosen = result == QDialog::Accepted ? dialog->chosen() : std::nullopt;
      if (chosen && chosen->isEmpty()) chosen.reset();
      // Answered once the dialog has gone and the sheet is itself again,
      // not from inside the dialog's closing.
      onNextTurn(QCoreApplication::instance(),
                 [picked = std::move(picked), chosen = std::move(chosen)] { picked(chosen); });
    });
  }

private:
  QPointer<QWidget> parent_;
};

} // namespace

std::unique_ptr<ExportPicker> fileDialogExportPicker(QWidget* parent) {
  return std::make_unique<FileDialogExportPicker>(parent);
}

void revealInFileManager(const QString& path) {
  revealInFileManagerOn(path, QDBusConnection::sessionBus());
}

void revealInFileManagerOn(const QString& path, const QDBusConnection& bus) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
    watcher->deleteLater();
    if (!watcher->isError()) return;
    // No file manager service: the folder that holds it.
    const QFileInfo info(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? path : info.absolutePath()));
  });
}

} // namespace velmora
