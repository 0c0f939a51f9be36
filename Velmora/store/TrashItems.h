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
#include <map>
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

// The same rows in two steps: what may get a row and in what order first,
// then the texts of the first rows asked for. The first step reads the trash
// and every thought once (its trash date and where its title lies); the
// second checks the trashed blocks in order as far as the rows asked for
// reach, and reads the library's titles once for their context labels, so
// the first screen of rows costs about what the trash costs. Holds its own
// copy of the library: any thread may make rows while the library moves on.
class TrashGathering {
public:
  TrashGathering(Collection library, ContextDateStyle dates = {});

  // The first `count` rows of gatherTrashItems' list (all of them when there
  // are fewer).
  std::vector<TrashItem> items(std::size_t count = std::size_t(-1)) const;

private:
  // A record that may get a row: a trashed thought or workspace does, a
  // trashed block only when it heads its branch and has no trashed thought.
  struct Candidate {
    QString id;
    Timestamp date;
    const Thought* thought = nullptr;
    const QString* blockID = nullptr;
    const Workspace* workspace = nullptr;
  };
  struct Row {
    const Candidate* candidate;
    const Thought* thought; // the candidate's, or the block's holder
    const Block* block;
    std::size_t nested;
  };
  struct Title {
    const Thought* thought;
    QStringView text;
  };

  std::vector<Row> firstRows(std::size_t count) const;
  DestinationContexts contextsFor(const std::vector<Row>& rows) const;

  Collection library_;
  ContextDateStyle dates_;
  std::map<QString, std::vector<QString>> branches_;
  QSet<QString> nested_;
  std::vector<Candidate> candidates_;
  std::vector<Title> titles_;
};

// The items of a tab whose title or detail contains the query (its ends
// trimmed; case and accents ignored, in the locale's way), in their order.
std::vector<TrashItem> filterTrashItems(const std::vector<TrashItem>& items, TrashCategory category, QStringView query,
                                        const QLocale& locale = QLocale());

} // namespace velmora
