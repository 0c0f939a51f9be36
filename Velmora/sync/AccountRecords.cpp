/*
 * Decodes the account service's JSON replies into plain records. Each reader takes its fields from
 * one JSON object, dates go through serviceDate(), and the device list is read with the reader for
 * a single device. Text that has the right JSON type but isn't a usable date or URL is reported on
 * the very value that held it.
 */
#include "Velmora/sync/AccountRecords.h"

#include "core/foundation/JsonCoding.h"

#include <QDateTime>

namespace velmora {

namespace {

Timestamp serviceDate(const JsonValue& value) {
  const QDateTime date = QDateTime::fromString(value.as<QString>(), Qt::ISODateWithMs);
  if (!date.isValid()) value.fail(QStringLiteral("not an ISO 8601 date"));
  return Timestamp::fromDateTime(date);
}

} // namespace

AccountOK JsonCoding<AccountOK>::read(const JsonValue& v) {
  return {v.required<bool>("ok")};
}

SignInOptions JsonCoding<SignInOptions>::read(const JsonValue& v) {
  // The values fill the struct by position. Both are bools, so swapping them would still compile
  // and would exchange the two methods.
  return {v.required<bool>("google"), v.required<bool>("email")};
}

SignInAttempt JsonCoding<SignInAttempt>::read(const JsonValue& v) {
  SignInAttempt attempt;
  attempt.id = v.required<QString>("id");
  // A missing browserURL leaves the field empty, while one that is present must parse strictly as
  // a URL.
  if (std::optional<JsonValue> browser = v.member("browserURL")) {
    const QUrl url(browser->as<QString>(), QUrl::StrictMode);
    if (!url.isValid()) browser->fail(QStringLiteral("not a URL"));
    attempt.browserURL = url;
  }
  attempt.expiresAt = serviceDate(v.requiredMember("expiresAt"));
  return attempt;
}

SignInPreview JsonCoding<SignInPreview>::read(const JsonValue& v) {
  return {v.required<QString>("email"), v.required<bool>("hasLibrary"), v.required<bool>("linking")};
}

AccountSession JsonCoding<AccountSession>::read(const JsonValue& v) {
  // Three strings in the order of the struct's fields; a changed order there must be repeated
  // here, as the compiler can't notice it.
  return {v.required<QString>("accountID"), v.required<QString>("deviceID"), v.required<QString>("email")};
}

AccountDevice JsonCoding<AccountDevice>::read(const JsonValue& v) {
  return {v.required<QString>("id"), v.required<QString>("name"), serviceDate(v.requiredMember("createdAt"))};
}

AccountDetails JsonCoding<AccountDetails>::read(const JsonValue& v) {
  return {v.optional<QString>("email"), v.required<std::vector<AccountDevice>>("devices")};
}

} // namespace velmora
