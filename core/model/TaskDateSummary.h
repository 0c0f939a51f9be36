#pragma once
// The one line that says when a to-do is due to be done: the planned day's
// label, "Due " and the due day's label as words inside a phrase ("Due
// tomorrow"), and the reminder's label, those present joined by " · "
// ("Tomorrow · Due 12 Mar · Today, 09:00"). None
// for a to-do without any of them, for a block without task data and for
// every other kind. Days are read in the environment's zone and words.
//
// Pure.

#include "core/dates/DateEnvironment.h"
#include "core/model/Block.h"

#include <QString>

#include <optional>

namespace velmora {

std::optional<QString> taskDateSummary(const Block& block, const DateEnvironment& environment);

} // namespace velmora
