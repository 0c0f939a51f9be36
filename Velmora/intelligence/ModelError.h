#pragma once
// The error of every model feature. `message` carries the sentence the user
// sees; `setup` says no key is held and nothing more specific is known;
// `cancelled` is a superseded or abandoned call, which callers drop without
// showing anything.

#include "Velmora/store/KeyringFailure.h"

#include <QString>

#include <expected>

namespace velmora {

struct ModelError {
  enum class Kind { message, setup, cancelled };

  Kind kind = Kind::message;
  QString text;

  static ModelError message(QString sentence) { return {Kind::message, std::move(sentence)}; }
  static ModelError setup() { return {Kind::setup, {}}; }
  static ModelError cancelled() { return {Kind::cancelled, {}}; }

  bool isCancellation() const { return kind == Kind::cancelled; }
  // What a view shows as the error's text.
  QString description() const;

  friend bool operator==(const ModelError&, const ModelError&) = default;
};

template <class T>
using ModelResult = std::expected<T, ModelError>;

// The client's sentences, shared by the calls that can end in them.
namespace modelTexts {
QString setup();
QString unavailable();
QString keyRejected();
QString usageLimit();
QString serviceUnavailable(int status);
QString unreachable();
QString unreadable();
QString searchUnreadable();
QString searchIncomplete();
QString enterKey();
QString verifyFailed();
QString restoring();
// A write ("save") or removal ("remove") the keyring refused.
QString keyringFailure(const QString& action, const KeyringFailure& failure);
QString indexStore(const QString& detail);
QString invalidEmbedding();
QString incompleteEmbeddings();
} // namespace modelTexts

} // namespace velmora
