#pragma once
// "Why suggested" explanations of suggested cards, asked for on demand and
// written onto the card once verified (no undo step). Keyed by the
// workspace id, "/", and the card's prefixed reference.

#include "core/model/ContentRef.h"

#include <QString>

#include <optional>

namespace velmora {

class SuggestionDetailsSeam {
public:
  virtual ~SuggestionDetailsSeam() = default;
  // Asks for an explanation of the card unless one is current or the
  // library is read-only.
  virtual void refresh(const ContentRef& /*ref*/, const QString& /*workspaceID*/) {}
  virtual bool isLoading(const QString& /*key*/) const { return false; }
  virtual std::optional<QString> failure(const QString& /*key*/) const { return std::nullopt; }
};

} // namespace velmora
