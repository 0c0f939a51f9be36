#pragma once
// Finds a symbol in one of the program's own modules (a shared library
// loaded at first use instead of with the program), or one of its helper
// programs: beside the program (the build folder's program), in an installed
// copy's own library folder, else where the build put it (tests and
// benchmarks run from other folders of the build). A module loaded stays
// loaded.

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace velmora {

// Where a module or a helper program of that name may be, in that order.
QStringList programModuleCandidates(const QString& module);
// Null when no candidate has it; `errors` then says why, one per candidate.
QFunctionPointer resolveProgramModule(const QString& module, const char* symbol, QStringList& errors);

} // namespace velmora
