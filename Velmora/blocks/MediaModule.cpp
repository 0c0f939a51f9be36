/*
 * Looks up the media module's entry function by its symbol and keeps the table it returns for the
 * life of the process.
 */
#include "Velmora/blocks/MediaModule.h"

#include "Velmora/blocks/ProgramModules.h"

#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(mediaLog, "velmora.media", QtWarningMsg)

} // namespace

const MediaModule* mediaModule() {
  // Loaded once per process and never unloaded.
  static const MediaModule* const loaded = []() -> const MediaModule* {
    QStringList errors;
    if (auto entry = reinterpret_cast<MediaModuleEntry>(
            resolveProgramModule(QStringLiteral("velmora-media"), kMediaModuleSymbol, errors)))
      return entry();
    // A failure is kept too, so later calls return null without trying or logging again.
    qCWarning(mediaLog).noquote() << "the media module could not be loaded:" << errors.join(QStringLiteral("; "));
    return nullptr;
  }();
  return loaded;
}

} // namespace velmora
