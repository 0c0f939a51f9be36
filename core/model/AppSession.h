#pragma once
// What the main window shows: the content in focus, the current workspace
// and whether its canvas is on screen. Kept in the persisted library root, in
// undo entries (before and after each step) and in the navigation history.
// It does not check that the content or workspace exists.
//
// JSON: "onCanvas" always written and required; "focused" and "workspaceID"
// written only when present. A default session encodes to {"onCanvas":false}.

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <optional>

namespace velmora {

struct AppSession {
  std::optional<ContentRef> focused;
  std::optional<QString> workspaceID;
  bool onCanvas = false;

  friend bool operator==(const AppSession&, const AppSession&) = default;
};

template <>
struct JsonCoding<AppSession> {
  static AppSession read(const JsonValue& v);
  static void write(JsonWriter& w, const AppSession& session);
};

} // namespace velmora
