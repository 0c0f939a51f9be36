#pragma once
// The embeddings call: texts in, one vector per text out, in input order,
// after a strict check of the reply (every index once, equal non-empty
// lengths, finite values). Used by index preparation twelve passages at a
// time and by the connection test of a new key.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelClient.h"
#include "Velmora/intelligence/ModelError.h"
#include "core/foundation/Pending.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

using EmbeddingVector = std::vector<double>;

namespace embeddings {

// {"model", "input", "encoding_format": "float"}, compact.
QByteArray requestBody(const QStringList& texts, const QString& model);

// The vectors of a reply in input order, or the unreadable or incomplete
// sentence.
ModelResult<std::vector<EmbeddingVector>> decode(const QByteArray& reply, qsizetype expected);

Pending<ModelResult<std::vector<EmbeddingVector>>> fetch(const ModelClient& client, const QStringList& texts,
                                                         const QString& key, const QString& model,
                                                         const CancelToken& token = {});

} // namespace embeddings

} // namespace velmora
