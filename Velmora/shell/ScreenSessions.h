#pragma once
// The sessions this program made for its store, by their own types, for the
// screens that show them: the store holds them only by their seams. Valid
// while that store lives; a test that shows none of these screens leaves
// them out.

#include "Velmora/canvas/views/WorkspaceCanvas.h"

namespace velmora {

class ActivitySession;
class LibrarySession;
class SearchSession;
class TaskListSession;

struct ScreenSessions {
  SearchSession* search = nullptr;
  LibrarySession* library = nullptr;
  ActivitySession* history = nullptr;
  TaskListSession* tasks = nullptr;
  // The model service, discovery and the measured card sizes.
  CanvasSessions canvas;
};

} // namespace velmora
