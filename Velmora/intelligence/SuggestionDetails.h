#pragma once
// Explanations of suggested cards, fetched when asked for: which are being
// fetched, which failed and with what sentence, and writing a verified one
// onto its card (reason and evidence, in one assignment of the library: no
// undo step, no activity event, then saved in due course).
//
// A request is skipped when the library is read-only, the workspace is gone
// or trashed, the card is not an untaken suggestion, its writing is trashed
// or gone (trashed writing is never sent), or its evidence still holds. The newest request for a card supersedes any
// earlier one: only it may record a failure, write the card or leave the loading set. An answer is dropped without a
// word when its token was cancelled, the card stopped being an untaken suggestion or its writing went to the trash, or
// the purpose, kept writing or suggested writing changed while the model was thinking (the input is built again and
// compared). GUI thread only; the state is never saved.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/SuggestionExplanation.h"
#include "core/foundation/Pending.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#ifndef Q_MOC_RUN
#include "Velmora/store/SuggestionDetailsSeam.h"
#endif

#include <functional>

namespace velmora {

class IntelligenceHost;

// Asks the model for one card's explanation.
using ExplanationAsker = std::function<Pending<ModelResult<SuggestionExplanationDecision>>(
    const SuggestionExplanationInput&, const CancelToken&)>;

namespace suggestionDetailTexts {
QString unverified();
} // namespace suggestionDetailTexts

class SuggestionDetails final : public QObject, public SuggestionDetailsSeam {
  Q_OBJECT
public:
  SuggestionDetails(IntelligenceHost& host, ExplanationAsker asker, QObject* parent = nullptr);

  static QString key(const QString& workspaceID, const ContentRef& ref);

  // Finishes once the request has been answered, failed, been superseded or
  // dropped (at once when none was needed). `token` abandons it: nothing is
  // recorded or written. `asker`, when given, is asked instead of the model.
  Pending<void> refresh(const ContentRef& ref, const QString& workspaceID, const CancelToken& token,
                        const ExplanationAsker& asker = {});

  const QSet<QString>& loading() const { return loading_; }
  const QHash<QString, QString>& failures() const { return failures_; }

  // SuggestionDetailsSeam
  void refresh(const ContentRef& ref, const QString& workspaceID) override;
  bool isLoading(const QString& key) const override { return loading_.contains(key); }
  std::optional<QString> failure(const QString& key) const override;

Q_SIGNALS:
  // loading or failures changed.
  void changed();

private:
  struct Request;
  void settle(const Request& request, const ModelResult<SuggestionExplanationDecision>& answer);
  void finish(const Request& request);

  IntelligenceHost& host_;
  ExplanationAsker asker_;
  QSet<QString> loading_;
  QHash<QString, QString> failures_;
  QHash<QString, QUuid> requests_;
};

} // namespace velmora
