#pragma once
// Asking the model why a suggested card may be useful on its canvas: one
// structured-output call with the card's explanation input as JSON and the
// fixed instructions below. The answer comes back decoded but not checked;
// the caller verifies it (SuggestionExplanationDecision::suggestion).

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/SuggestionExplanation.h"
#include "core/foundation/Pending.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

class Intelligence;

namespace SuggestionExplanationCall {

// Ten sentences joined by single spaces.
QString instructions();
// The input as the request carries it.
QString inputText(const SuggestionExplanationInput& input);
// The model's JSON object as a decision; the three strings are required.
ModelResult<SuggestionExplanationDecision> decode(const QJsonObject& answer);

// Fails at once without a key in use (the held-key rule's sentences).
Pending<ModelResult<SuggestionExplanationDecision>>
explain(const Intelligence& intelligence, const SuggestionExplanationInput& input, const CancelToken& token = {});

} // namespace SuggestionExplanationCall

} // namespace velmora
