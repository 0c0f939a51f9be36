#pragma once
// Page and batch ids the import tests share (a test folder compiles as one
// unit, so each file defining its own would define them twice).
#include <QString>

namespace velmora::test_support {

inline const QString kID = QStringLiteral("0123456789abcdef0123456789abcdef");
inline const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");
inline const QString kBatch = QStringLiteral("11111111-2222-4333-8444-555555555555");

} // namespace velmora::test_support
