#pragma once
// Asking the model for the reading of one canvas card: one structured-output
// call with the card's input as JSON and the fixed instructions below. The
// answer comes back decoded but not yet checked; the caller validates it
// against the input it sent (CanvasReadingDecision::validated).

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/CanvasReadingRecords.h"
#include "Velmora/intelligence/ModelError.h"
#include "core/foundation/Pending.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

class Intelligence;

namespace CanvasReadingCall {

// Three paragraphs joined by single line feeds.
QString instructions();
// The input as the request carries it.
QString inputText(const CanvasReadingInput& input);
// The model's JSON object as a decision: "overview" and
// "supportingBlockIDs" required, "focusBlockID" a string, null or absent.
ModelResult<CanvasReadingDecision> decode(const QJsonObject& answer);

// Fails at once without a key in use (the held-key rule's sentences).
Pending<ModelResult<CanvasReadingDecision>> read(const Intelligence& intelligence, const CanvasReadingInput& input,
                                                 const CancelToken& token = {});

} // namespace CanvasReadingCall

} // namespace velmora
