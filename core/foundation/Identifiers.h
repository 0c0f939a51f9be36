#pragma once
// Record identifiers: random UUIDs in their 36-character text form
// ("8-4-4-4-12" hex groups), written with upper-case hex digits.

#include <QString>
#include <QStringView>

namespace velmora {

// A fresh random (version 4) UUID, e.g. "3F2504E0-4F89-41D3-9A0C-0305E82C3301".
QString newIdentifier();

// True only for exactly 36 characters with hyphens at indexes 8, 13, 18 and 23
// and hex digits (either case) everywhere else. No braces, no white space.
bool readsAsUuid(QStringView text);

} // namespace velmora
