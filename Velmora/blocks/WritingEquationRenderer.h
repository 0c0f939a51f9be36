#pragma once
// The editor's equations: a source in a look becomes an image or an error
// text, answered at once from the limits (WritingEquations) and two shared
// tables, or else typeset in the background (EquationTypesetting), after
// which `rendered` tells the key.
//
// - Images are kept under their cache key, at most 80 of them and 12 MiB
//   (each costs width × height × 4 of its size in points); the least
//   recently used go first.
// - Error texts are kept under their key too; recording one into a table of
//   80 or more empties the table first. A source the typesetter could not
//   answer without saying why is "Check the equation's LaTeX syntax.".
// - The limits' own refusals are computed each time and never recorded.
// - A key is typeset once at a time; an unavailable typesetter records
//   nothing and tells nothing (the next render asks again).
//
// GUI thread only; answers come back on it.

#include "Velmora/blocks/EquationTypesetter.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class WritingEquationRenderer final : public QObject {
  Q_OBJECT
public:
  static constexpr int kImageCount = 80;
  static constexpr qint64 kImageCost = 12'582'912;
  static constexpr int kErrorLimit = 80;
  inline static const QString kSyntaxError = QStringLiteral("Check the equation's LaTeX syntax.");

  struct Rendering {
    QImage image;
    std::optional<QString> error;
    // Being typeset: neither image nor error yet.
    bool pending = false;
    // The image's size in points (empty without one).
    QSizeF size() const { return image.isNull() ? QSizeF() : image.deviceIndependentSize(); }
  };

  // `typesetter` must outlive the renderer.
  explicit WritingEquationRenderer(EquationTypesetting& typesetter, QObject* parent = nullptr);
  ~WritingEquationRenderer() override;

  // What is known of a source in a look now; when nothing is, the
  // typesetting starts and the answer is pending.
  Rendering render(const QString& source, bool dark);
  // The light look's final answer for a source, at once when known, else
  // once typeset (never pending; an unavailable typesetter accepts).
  void check(const QString& source, std::function<void(const Rendering&)> done);

  int heldImages() const { return static_cast<int>(images_.size()); }
  int recordedErrors() const { return static_cast<int>(errors_.size()); }
  qint64 heldCost() const { return cost_; }

Q_SIGNALS:
  // An image or error arrived for a key (WritingEquations::cacheKey).
  void rendered(const QString& key);

private:
  struct Held {
    QImage image;
    qint64 cost = 0;
    quint64 used = 0;
  };
  void arrived(const QString& key, const EquationOutcome& outcome);
  void store(const QString& key, const QImage& image);
  void record(const QString& key, const QString& error);
  std::optional<Rendering> known(const QString& source, const QString& key);

  EquationTypesetting& typesetter_;
  QHash<QString, Held> images_;
  qint64 cost_ = 0;
  quint64 uses_ = 0;
  QHash<QString, QString> errors_;
  // Keys being typeset, with the checks waiting on them.
  QHash<QString, std::vector<std::function<void(const Rendering&)>>> waiting_;
};

} // namespace velmora
