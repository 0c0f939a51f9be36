#pragma once
// The Ed25519 check of a downloaded update archive against the 32-byte
// public key the program was built with. The archive is mapped, not read
// into memory; the check blocks, so callers run it off the GUI thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

namespace velmora {

bool verifyEd25519(QByteArrayView publicKey, QByteArrayView signature, QByteArrayView message);

// Nothing when the file's bytes carry the signature; else a description.
std::expected<void, QString> verifyArchiveSignature(const QString& file, const QByteArray& publicKey,
                                                    const QByteArray& signature);

} // namespace velmora
