#pragma once
// Small values the store publishes or hands to its neighbours: the page shown
// beside the canvas, the settings page, the live viewport of a canvas, the
// selected canvas connection, the editor requests, and the summary of what an
// archive assignment changed (what widgets subscribe to).

#include "core/foundation/RawStrings.h"
#include "core/model/Connection.h"
#include "core/model/ContentRef.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>

namespace velmora {

// The page beside the canvas.
enum class BrowserDestination { library, history };

template <>
struct RawStrings<BrowserDestination> {
  static constexpr const char* typeName = "BrowserDestination";
  static constexpr std::pair<BrowserDestination, std::string_view> entries[] = {
      {BrowserDestination::library, "library"}, {BrowserDestination::history, "history"}};
};

enum class SettingsPage { general, account, intelligence, library };

template <>
struct RawStrings<SettingsPage> {
  static constexpr const char* typeName = "SettingsPage";
  static constexpr std::pair<SettingsPage, std::string_view> entries[] = {{SettingsPage::general, "general"},
                                                                          {SettingsPage::account, "account"},
                                                                          {SettingsPage::intelligence, "intelligence"},
                                                                          {SettingsPage::library, "library"}};
};

// Where a canvas is looking: its zoom and the canvas point at its origin.
struct CanvasViewport {
  double zoom = 1.0;
  double x = 0;
  double y = 0;

  static constexpr double kMinimumZoom = 0.15;
  static constexpr double kMaximumZoom = 2.0;

  friend bool operator==(const CanvasViewport&, const CanvasViewport&) = default;
};

// The selected canvas connection, with the point the user clicked it at.
struct CanvasConnectionSelection {
  Connection connection;
  std::optional<QPointF> anchor;

  friend bool operator==(const CanvasConnectionSelection&, const CanvasConnectionSelection&) = default;
};

// How the next opened editor takes focus: its scroll view (reading) or its
// text (editing).
enum class EditorFocusIntent { reading, editing };

template <>
struct RawStrings<EditorFocusIntent> {
  static constexpr const char* typeName = "EditorFocusIntent";
  static constexpr std::pair<EditorFocusIntent, std::string_view> entries[] = {{EditorFocusIntent::reading, "reading"},
                                                                               {EditorFocusIntent::editing, "editing"}};
};

// A request that the editor showing `ref` reveal a block; each id is handled
// once.
struct EditorRevealRequest {
  QString id;
  ContentRef ref;
  QString blockID;
  bool alignToTop = false;
  bool taskContext = false;
  EditorFocusIntent focus = EditorFocusIntent::reading;

  friend bool operator==(const EditorRevealRequest&, const EditorRevealRequest&) = default;
};

// A passage the next editor showing `ref` reveals.
struct EditorReadingTarget {
  ContentRef ref;
  QString blockID;

  friend bool operator==(const EditorReadingTarget&, const EditorReadingTarget&) = default;
};

// What one archive assignment changed, as far as anything on screen can
// tell. Publications within one turn of the event loop are merged, so a
// widget sees one libraryChanged per visible change, with the union of flags.
struct LibraryChanges {
  bool collection = false;       // anything in the library value
  bool writing = false;          // writing as canvases, search and reminders see it
  bool listedWorkspaces = false; // saved, untrashed workspaces or their titles
  bool session = false;          // focus, current workspace, canvas shown
  bool history = false;          // undo and redo stacks
  bool activity = false;         // the activity ledger
  bool syncRecords = false;      // the records of the library's sync replica

  bool any() const { return collection || session || history || activity || syncRecords; }
  LibraryChanges& operator|=(const LibraryChanges& other) {
    collection |= other.collection;
    writing |= other.writing;
    listedWorkspaces |= other.listedWorkspaces;
    session |= other.session;
    history |= other.history;
    activity |= other.activity;
    syncRecords |= other.syncRecords;
    return *this;
  }

  friend bool operator==(const LibraryChanges&, const LibraryChanges&) = default;
};

} // namespace velmora
