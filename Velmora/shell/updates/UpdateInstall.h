#pragma once
// Installing a staged update: every file of the staging folder replaces the
// file of the same name in the program folder. All files are first copied
// beside their targets under temporary names; only when every copy succeeded
// are they renamed over the targets (a rename replaces a running program's
// file safely: the running process keeps the old one). A failed copy leaves
// the program folder as it was. Blocks: it runs while the program ends.

#include <QString>

#include <expected>

namespace velmora {

std::expected<void, QString> installStagedUpdate(const QString& stagingFolder, const QString& programFolder);

} // namespace velmora
