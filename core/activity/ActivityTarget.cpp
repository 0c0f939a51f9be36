#include "core/activity/ActivityTarget.h"

#include "core/foundation/JsonCoding.h"

#include <array>
#include <string_view>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 4> kCaseNames = {"thought", "task", "workspace", "imported"};

} // namespace

QString ActivityTarget::id() const {
  switch (kind) {
  case Kind::thought: return QStringLiteral("thought:") + rawID;
  case Kind::task: return QStringLiteral("task:") + rawID;
  case Kind::workspace: return QStringLiteral("workspace:") + rawID;
  case Kind::imported: return QStringLiteral("import:") + rawID;
  }
  return rawID;
}

std::optional<ContentRef> ActivityTarget::ref() const {
  switch (kind) {
  case Kind::thought: return ContentRef::thought(rawID);
  case Kind::task: return ContentRef::block(rawID);
  case Kind::workspace:
  case Kind::imported: return std::nullopt;
  }
  return std::nullopt;
}

ActivityTarget JsonCoding<ActivityTarget>::read(const JsonValue& v) {
  int found = 0;
  std::size_t which = 0;
  v.forEachMember([&](std::string_view key, const JsonValue&) {
    for (std::size_t i = 0; i < kCaseNames.size(); ++i)
      if (key == kCaseNames[i]) {
        ++found;
        which = i;
      }
  });
  if (found != 1) v.fail(QStringLiteral("Invalid number of keys found, expected one."));
  const JsonValue body = v.requiredMember(kCaseNames[which]);
  return {static_cast<ActivityTarget::Kind>(which), body.required<QString>("_0")};
}

void JsonCoding<ActivityTarget>::write(JsonWriter& w, const ActivityTarget& target) {
  w.writeCasePayload(kCaseNames[static_cast<std::size_t>(target.kind)], target.rawID);
}

} // namespace velmora
