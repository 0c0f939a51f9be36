#include "Velmora/intelligence/CredentialLoad.h"

#include <QStringDecoder>

namespace velmora {

CredentialLoad CredentialLoad::decode(std::int32_t status, const std::optional<QByteArray>& data) {
  switch (status) {
  case keychainStatus::success: {
    if (!data || data->isEmpty()) return failed(keychainStatus::decode);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*data);
    if (utf8.hasError()) return failed(keychainStatus::decode);
    return saved(std::move(text));
  }
  case keychainStatus::itemNotFound: return missing();
  case keychainStatus::interactionNotAllowed:
  case keychainStatus::authenticationFailed:
  case keychainStatus::userCancelled: return locked();
  default: return failed(status);
  }
}

} // namespace velmora
