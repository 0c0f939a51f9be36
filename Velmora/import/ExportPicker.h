#pragma once
// How the import sheet asks the user for an export: the shell answers with
// its file dialog, tests answer on their own. The picker returns at once and
// answers when it closes; none when the user cancelled or the dialog gave no
// location.

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

namespace exportPickerTexts {
inline const QString title = QStringLiteral("Choose a Notion export");
inline const QString message =
    QStringLiteral("Choose the ZIP from Notion, or its unzipped folder. HTML and Markdown & CSV are supported.");
inline const QString button = QStringLiteral("Review export");
} // namespace exportPickerTexts

class ExportPicker {
public:
  virtual ~ExportPicker() = default;
  // Gives a ZIP archive or a folder, one item.
  virtual void pickExport(std::function<void(std::optional<QString>)> picked) = 0;
};

} // namespace velmora
