#pragma once
// Opening the writing of a clicked reminder: a standalone task on the task
// screen, any other block in its thought, scrolled to the block; the search
// and settings pages close first. Writing that is gone or in the trash opens
// nothing and says so in the store's notice.

#include <QString>

namespace velmora {

class AppStore;
struct OpeningContext;

namespace ReminderOpeningTexts {
inline const QString unavailable = QStringLiteral("This reminder\u2019s writing is no longer available.");
} // namespace ReminderOpeningTexts

void openReminderWriting(AppStore& store, OpeningContext& context, const QString& blockID);

} // namespace velmora
