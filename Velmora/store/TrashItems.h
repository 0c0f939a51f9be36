#pragma once
// The rows of the Trash page, gathered from a library value: every thought in
// the Trash; every trashed block that heads its own branch (blocks nested
// under a trashed block go with its row, and blocks of a thought in the
// Trash with the thought's row, except standalone tasks, which keep theirs);
// and every workspace in the Trash. Same-titled writing and workspaces carry
// their context labels (DestinationContexts, trashed content included).
// Rows come latest trashed first, equal dates in id order.
//
// Gathering reads the trash and every thought's trash date and title;
// filtering a gathered list by tab and text does not, so a page gathers once
// per library revision and filters per keystroke. Pure functions and values.

#include "Velmora/store/DestinationContexts.h"

#include "core/foundation/RawStrings.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <vector>

namespace velmora {

// The page's tabs; each raw value is the tab's title.
enum class TrashCategory { all, writing, tasks, workspaces };

template <>
struct RawStrings<TrashCategory> {
  static constexpr const char* typeName = "TrashCategory";
  static constexpr std::pair<TrashCategory, std::string_view> entries[] = {{TrashCategory::all, "All"},
                                                                           {TrashCategory::writing, "Writing"},
                                                                           {TrashCategory::tasks, "Tasks"},
                                                                           {TrashCategory::workspaces, "Workspaces"}};
};

struct TrashItem {
  // "thought:", "block:" or "workspace:" followed by the record's id.
  QString id;
  QString title;
  QString detail;
  // The row's symbol, by its system name ("text.alignleft", "text.quote",
  // "checklist", "square.grid.2x2").
  QString symbol;
  Timestamp date;
  TrashCategory category = TrashCategory::writing;
  std::optional<ContentRef> ref;      // writing
  std::optional<QString> workspaceID; // workspaces

  // The title, or "Empty task" / "Empty writing" when it is blank.
  QString displayTitle() const;

  friend bool operator==(const TrashItem&, const TrashItem&) = default;
};

std::vector<TrashItem> gatherTrashItems(const Collection& library, const ContextDateStyle& dates = {});

// The same rows in two steps: which records get a row and their order first,
// then the texts of any run of rows. Finding the rows reads the trash and the
// thoughts' trash dates; making a run's texts reads what those rows name and
// the titles of the library once (for their context labels), so the first
// screen of rows can be made before the rest. Holds its own copy of the
// library, so any thread may make rows while the library moves on.
class TrashGathering {
public:
  TrashGathering(Collection library, ContextDateStyle dates = {});

  std::size_t size() const { return rows_.size(); }
  // Rows [from, to) of gatherTrashItems' list (`to` clamped to size()).
  std::vector<TrashItem> items(std::size_t from, std::size_t to) const;

private:
  struct Row {
    QString id;
    Timestamp date;
    const Thought* thought = nullptr;     // a thought's row, or a block's holder
    const Block* block = nullptr;         // a block's row
    const Workspace* workspace = nullptr; // a workspace's row
    std::size_t nested = 0;
  };

  Collection library_;
  ContextDateStyle dates_;
  std::vector<Row> rows_;
};

// The items of a tab whose title or detail contains the query (its ends
// trimmed; case and accents ignored, in the locale's way), in their order.
std::vector<TrashItem> filterTrashItems(const std::vector<TrashItem>& items, TrashCategory category, QStringView query,
                                        const QLocale& locale = QLocale());

} // namespace velmora
