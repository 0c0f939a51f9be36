/*
 * Answers questions about the subject of an activity by switching on its kind and using rawID as
 * the key into the matching library table. A task is a block to the library, so its look-ups, its
 * title and its reference go through blocks. The kind, taken as a number, also picks the JSON case
 * name, so reading and writing share one name table.
 */
#include "core/activity/ActivityTarget.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

#include <array>
#include <string_view>

namespace velmora {

namespace {

// The order must match the enumerators of Kind: read casts an index in this table to a Kind, and
// write indexes it with the kind. Swapping two names would turn saved tasks into workspaces
// without any error.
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

bool ActivityTarget::exists(const Collection& library) const {
  switch (kind) {
  case Kind::thought: return library.thoughts.contains(rawID);
  case Kind::task: return library.blocks.contains(rawID);
  case Kind::workspace: return library.workspaces.contains(rawID);
  case Kind::imported: return true;
  }
  return false;
}

QString ActivityTarget::title(const Collection& library) const {
  switch (kind) {
  case Kind::thought: return displayName(library, ContentRef::thought(rawID));
  case Kind::task:
    // A missing block and a block whose text is only whitespace both fall through to the same
    // fallback title.
    if (const Block* block = library.blocks.find(rawID)) {
      QString text = trimmedWhitespace(plainText(library, *block));
      if (!text.isEmpty()) return text;
    }
    return QStringLiteral("Untitled task");
  case Kind::workspace:
    if (const Workspace* workspace = library.workspaces.find(rawID); workspace && !workspace->title.isEmpty())
      return workspace->title;
    return QStringLiteral("Untitled workspace");
  case Kind::imported: return QStringLiteral("Imported from Notion");
  }
  return {};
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
  // This has to come before the name is used: with no match which is still 0 and would read as a
  // thought, and with two it holds just the last one seen.
  if (found != 1) v.fail(QStringLiteral("Invalid number of keys found, expected one."));
  const JsonValue body = v.requiredMember(kCaseNames[which]);
  return {static_cast<ActivityTarget::Kind>(which), body.required<QString>("_0")};
}

void JsonCoding<ActivityTarget>::write(JsonWriter& w, const ActivityTarget& target) {
  w.writeCasePayload(kCaseNames[static_cast<std::size_t>(target.kind)], target.rawID);
}

} // namespace velmora
