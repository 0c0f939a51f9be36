/*
 * Builds the sidebar's widgets and keeps them in step with the store. The constructor makes the
 * fixed rows once and joins their clicks to the callbacks in actions_; the store's signals lead to
 * follow(), which restyles those rows and compares fresh section content with shown_. A difference
 * there makes rebuildSections() replace the section widgets and refill headers_, rows_ and
 * rowBoxes_, so a pointer taken from those maps is good only until the next rebuild. A header's
 * click leaves pendingFold_ for the rebuild that happens inside its own store call, which is how
 * that one section gets a motion and others do not. Beside this runs a reporting path, active only
 * with the log on, that writes where the rows stand.
 */
#include "Velmora/library/views/LibrarySidebar.h"

#include "Velmora/controls/look/PlainLabel.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/MenuTrace.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/shell/updates/AppUpdateControls.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/SidebarPinning.h"

#include "core/foundation/NextTurn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.window.info=true" in QT_LOGGING_RULES):
// tests that click the rows from outside the program read where they show.
Q_LOGGING_CATEGORY(sidebarLog, "velmora.window", QtWarningMsg)

constexpr int kRowHeight = 32;
constexpr int kContextRowHeight = 44;
constexpr int kSectionHeaderHeight = 28;

// Lets the mouse through, so that a press or hover over the text reaches the row button beneath
// instead of stopping at the label.
QLabel* rowLabel(const QString& text, int pixels, const QColor& colour, QWidget* parent) {
  QLabel* label = elidedTextLabel(text, pixels, QFont::Normal, colour, parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// "Plan" with the context "Work" gives "Plan · Work". The test is for a context being present, so
// an empty one would still add the separator.
QString rowHelp(const QString& title, const std::optional<QString>& context) {
  return context ? title + QStringLiteral(" · ") + *context : title;
}

// Expects a row from makeRow(): the title is found by the object name given there, so the two
// spellings must stay alike. A row without such a label still gets its selected state and
// description, just no change of weight.
void setRowSelected(ControlButton* row, bool selected) {
  // Asked after every publication: what stands is left alone.
  row->setSelected(selected);
  if (auto* title = row->findChild<QLabel*>(QStringLiteral("sidebar-row-title"))) {
    QFont font = title->font();
    const QFont::Weight weight = selected ? QFont::Medium : QFont::Normal;
    if (font.weight() != weight) {
      font.setWeight(weight);
      title->setFont(font);
    }
  }
  // Says in words what the highlight shows, for assistive technology.
  const QString description = selected ? QStringLiteral("selected") : QString();
  if (row->accessibleDescription() != description) row->setAccessibleDescription(description);
}

// The increased-contrast hairline along the trailing edge, over the column.
class SidebarEdge final : public QWidget {
public:
  // The edge lies over the rows and the scroll bar, so without mouse transparency it would swallow
  // clicks in the last pixel column.
  SidebarEdge(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {
    setObjectName(QStringLiteral("sidebar-edge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  // Scales the label colour's own alpha rather than replacing it: an alpha of 1.0 becomes 0.3, and
  // 0.5 becomes 0.15.
  void paintEvent(QPaintEvent*) override {
    QColor line = primaryLabelColor(appearance_);
    line.setAlphaF(line.alphaF() * 0.3F);
    QPainter(this).fillRect(rect(), line);
  }

private:
  Appearance appearance_;
};

} // namespace

// The order matters at the end: follow() uses the fixed rows without checking them, so they must
// all exist before the signals are connected and before it is first called. The actions may be set
// afterwards, since they are read at the time of a click.
LibrarySidebar::LibrarySidebar(AppStore& store, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store), appearance_(appearance) {
  setObjectName(QStringLiteral("sidebar"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, paletteColor(PaletteColor::sidebar, appearance));
  setPalette(colours);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 52, 0, 0);
  column->setSpacing(0);

  auto* top = new QVBoxLayout();
  top->setContentsMargins(12, 0, 12, 16);
  top->setSpacing(2);
  newThought_ = makeRow(QStringLiteral("square.and.pencil"), QStringLiteral("New thought"), QStringLiteral("Ctrl+N"),
                        std::nullopt, this);
  search_ = makeRow(QStringLiteral("magnifyingglass"), QStringLiteral("Search"), QStringLiteral("Ctrl+K"), std::nullopt,
                    this);
  tasks_ = makeRow(QStringLiteral("checklist"), QStringLiteral("Tasks"), std::nullopt, std::nullopt, this);
  library_ = makeRow(QStringLiteral("books.vertical"), QStringLiteral("Library"), QStringLiteral("Ctrl+Shift+L"),
                     std::nullopt, this);
  history_ =
      makeRow(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("History"), std::nullopt, std::nullopt, this);
  // sayRowPlaces() names a row by its object name and falls back on the accessible name, so these
  // three are logged as "sidebar-tasks" and so on, while "Search" is logged by its title.
  tasks_->setObjectName(QStringLiteral("sidebar-tasks"));
  library_->setObjectName(QStringLiteral("sidebar-library"));
  history_->setObjectName(QStringLiteral("sidebar-history"));
  // These replace the tooltips from makeRow(), which would only repeat the titles.
  tasks_->setToolTip(QStringLiteral("Tasks from your writing"));
  library_->setToolTip(QStringLiteral("Browse every thought and workspace · Ctrl+Shift+L"));
  history_->setToolTip(QStringLiteral("Return to what you opened and changed"));
  for (ControlButton* row : {newThought_, search_, tasks_, library_, history_}) top->addWidget(row);
  column->addLayout(top);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sidebar-sections"));
  // A click on a row (its menu, a rename from it) leaves the keyboard where
  // the person was writing: the rows are reached with Tab, and the list
  // itself never takes the keyboard (a scroll area would, on any click
  // inside it, and keep it once a dialog from the row's menu closed).
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  // The box takes the viewport's width. With the horizontal bar off and the titles' width hints
  // ignored, a long title is shortened to fit instead of widening the column.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  sectionsBox_ = new QWidget(scroll);
  sectionsBox_->setAutoFillBackground(false);
  sectionsColumn_ = new QVBoxLayout(sectionsBox_);
  sectionsColumn_->setContentsMargins(12, 0, 12, 16);
  sectionsColumn_->setSpacing(14);
  scroll->setWidget(sectionsBox_);
  watchPlaceOf(*sectionsBox_);
  // The stretch gives the sections all the spare height, which keeps the footer at the bottom.
  column->addWidget(scroll, 1);
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sayRowPlacesSoon(); });

  footer_ = new QVBoxLayout();
  footer_->setContentsMargins(12, 10, 12, 12);
  footer_->setSpacing(2);
  trash_ = makeRow(QStringLiteral("trash"), QStringLiteral("Trash"), std::nullopt, std::nullopt, this);
  settings_ = makeRow(QStringLiteral("slider.horizontal.3"), QStringLiteral("Settings"), QStringLiteral("Ctrl+,"),
                      std::nullopt, this);
  footer_->addWidget(trash_);
  footer_->addWidget(settings_);
  column->addLayout(footer_);

  // Takes a pointer to the member, not the function stored in it, so a later setActions() is
  // honoured without connecting again. An action that was left empty makes the click do nothing.
  const auto run = [this](std::function<void()> SidebarActions::*action) {
    return [this, action] {
      if (actions_.*action) (actions_.*action)();
    };
  };
  connect(newThought_, &QAbstractButton::clicked, this, run(&SidebarActions::newThought));
  connect(search_, &QAbstractButton::clicked, this, run(&SidebarActions::search));
  connect(tasks_, &QAbstractButton::clicked, this, run(&SidebarActions::browseTasks));
  connect(library_, &QAbstractButton::clicked, this, run(&SidebarActions::browseLibrary));
  connect(history_, &QAbstractButton::clicked, this, run(&SidebarActions::browseHistory));
  connect(trash_, &QAbstractButton::clicked, this, run(&SidebarActions::openTrash));
  connect(settings_, &QAbstractButton::clicked, this, run(&SidebarActions::openSettings));

  for (auto signal : {&AppStore::pagesChanged, &AppStore::sidebarChanged, &AppStore::readOnlyChanged})
    connect(&store_, signal, this, [this] { follow(); });
  connect(&store_, &AppStore::libraryChanged, this, [this] { follow(); });
  // Made after the other children and hidden until increased contrast is asked for; placeEdge()
  // returns early for as long as this pointer is null.
  edge_ = new SidebarEdge(appearance_, this);
  edge_->hide();
  // The signals report changes only, so this first call is what fills the sections and sets the
  // highlights at the start.
  follow();
}

// The place is looked up at each call because the number of widgets ahead of "Trash" varies:
// adding A and then B gives A, B, "Trash". The edge is placed again because a newly added child
// would stack above it.
void LibrarySidebar::addFooterWidget(QWidget* widget) {
  footer_->insertWidget(footer_->indexOf(trash_), widget);
  placeEdge();
}

// The old button is destroyed at once, not on a later event, so this must not be called from one
// of that button's own handlers. The call to follow() gives a new button its present state without
// waiting for the next store signal.
void LibrarySidebar::setUpdates(AppUpdates* updates) {
  delete updateButton_;
  updateButton_ = nullptr;
  if (updates) {
    // Its full form heads the footer, above the sync status and "Trash".
    updateButton_ = new AppUpdateButton(*updates, false, appearance_, this);
    footer_->insertWidget(0, updateButton_);
  }
  follow();
  placeEdge();
}

void LibrarySidebar::setIncreasedContrast(bool on) {
  increasedContrast_ = on;
  placeEdge();
}

// In a sidebar 240 px wide the line covers x = 239 alone. Raising it each time keeps it over
// children added since the last call.
void LibrarySidebar::placeEdge() {
  if (!edge_) return;
  edge_->setGeometry(width() - 1, 0, 1, height());
  edge_->setVisible(increasedContrast_);
  edge_->raise();
}

void LibrarySidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeEdge();
  sayRowPlacesSoon();
}

// Only observes: the event goes on to the base class, so the watched widget still handles it.
bool LibrarySidebar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) sayRowPlacesSoon();
  return QWidget::eventFilter(watched, event);
}

// The log is asked when a widget is made. If it is turned on later, the existing boxes and rows
// stay unwatched; section rows made by a later rebuild are watched then.
void LibrarySidebar::watchPlaceOf(QWidget& widget) {
  if (sidebarLog().isInfoEnabled()) widget.installEventFilter(this);
}

// Gathers a burst of moves into one report: ten rows shifted by a single layout pass lead to one
// call on the next turn.
void LibrarySidebar::sayRowPlacesSoon() {
  if (!sidebarLog().isInfoEnabled() || rowPlacesDue_) return;
  rowPlacesDue_ = true;
  onNextTurn(this, [this] {
    // Cleared before the report, so that a request arriving while it runs can schedule another.
    rowPlacesDue_ = false;
    sayRowPlaces(0);
  });
}

// Waits while the sidebar is visible but some section row is not, then logs the rows whose place
// or title differs from the last report. A hidden sidebar does not wait, as its rows would not
// appear.
void LibrarySidebar::sayRowPlaces(int tries) {
  std::vector<ControlButton*> rows{newThought_, search_, tasks_, library_, history_, trash_, settings_};
  for (const auto& [key, row] : rows_) rows.push_back(row);
  // Rows just made show and take their places a few events later.
  const bool settling =
      isVisible() && std::ranges::any_of(rows_, [](const auto& entry) { return !entry.second->isVisible(); });
  // Twenty waits of 50 ms, about a second in all; after that it reports whatever is showing.
  if (settling && tries < 20) {
    rowPlacesRetry_ = store_.delays().after(std::chrono::milliseconds(50), [this, tries] { sayRowPlaces(tries + 1); });
    return;
  }
  std::map<QString, SaidRow> places;
  for (ControlButton* row : rows) {
    // A row scrolled out of view still counts as visible to Qt, but its visible region is empty.
    if (!row->isVisible() || row->visibleRegion().isEmpty()) continue;
    const QString name = row->objectName().isEmpty() ? row->accessibleName() : row->objectName();
    // The centre of the part that shows, not of the whole row, so the point lies within view. If
    // only the lower 12 px of a 32 px row show, the point is at y = 25 in the row, not 16.
    const QPoint centre = row->mapTo(window(), row->visibleRegion().boundingRect().center());
    // Said again when it moves or its title changes.
    const SaidRow now{centre, row->accessibleName()};
    places[name] = now;
    if (const auto said = saidRowPlaces_.find(name); said != saidRowPlaces_.end() && said->second == now) continue;
    qCInfo(sidebarLog, "sidebar row %s \"%s\" at %d,%d in the window", qUtf8Printable(name),
           qUtf8Printable(row->accessibleName()), centre.x(), centre.y());
  }
  // Replaced, not merged: a row that was out of view this time is forgotten, and so is logged
  // again when it returns, even at its old place.
  saidRowPlaces_ = std::move(places);
}

// A motion deletes itself after stopping, which empties the QPointer; the state check covers the
// moment between stopping and being deleted.
SidebarFoldMotion* LibrarySidebar::foldMotion() const {
  return foldMotion_ && foldMotion_->state() == QAbstractAnimation::Running ? foldMotion_.data() : nullptr;
}

// pendingFold_ is set only for the length of the store call. The store's signal has to reach
// follow() and rebuildSections() within that call for the section to move; the reset keeps later,
// unrelated rebuilds still. A collapsed section has no entry in rowBoxes_, so its picture stays
// null, and with reduced motion nothing is pending at all.
void LibrarySidebar::toggleSection(const QString& sectionID) {
  if (!reduceMotion_) {
    PendingFold fold{sectionID, {}};
    // Folding: the rows are gone once the store says so; their picture fades.
    if (const auto rows = rowBoxes_.find(sectionID); rows != rowBoxes_.end()) fold.rows = rows->second->grab();
    pendingFold_ = std::move(fold);
  }
  toggleSidebarSection(store_, sectionID);
  pendingFold_.reset();
}

// Shared by the fixed rows and the section items. The caller adds the click handler, the selection
// and, where wanted, an object name; the row's labels pass the mouse on to the button.
ControlButton* LibrarySidebar::makeRow(const QString& symbol, const QString& title,
                                       const std::optional<QString>& shortcut, const std::optional<QString>& context,
                                       QWidget* parent) {
  ControlButton::Style style;
  style.emphasis = ControlEmphasis::quiet;
  style.cornerRadius = 8;
  style.raisedSelection = true;
  auto* row = new ControlButton(style, parent);
  row->setAppearance(appearance_);
  row->setAccessibleName(rowHelp(title, context));
  row->setToolTip(plainToolTip(rowHelp(title, context)));
  // Chosen by the context being present, in step with the second label added below.
  row->setFixedHeight(context ? kContextRowHeight : kRowHeight);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(10, 0, 10, 0);
  line->setSpacing(10);
  auto* icon = new QLabel(row);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon->setFixedWidth(16);
  icon->setPixmap(symbolIcon(symbol, secondaryLabelColor(appearance_)).pixmap(14, 14));
  line->addWidget(icon);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  QLabel* titleLabel = rowLabel(title, 13, primaryLabelColor(appearance_), row);
  titleLabel->setObjectName(QStringLiteral("sidebar-row-title"));
  // Ignoring the width hint lets the title shrink below its text's length; otherwise a long title
  // would set the row's minimum width.
  titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(titleLabel);
  if (context) {
    QLabel* contextLabel = rowLabel(*context, 11, secondaryLabelColor(appearance_), row);
    contextLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(contextLabel);
  }
  // The texts take the spare width, which pushes a shortcut to the trailing edge.
  line->addLayout(texts, 1);
  if (shortcut) {
    line->addSpacing(4);
    // Our own short text: whole, at its own width, never given up to the title.
    QLabel* shortcutLabel = plainTextLabel(*shortcut, 11, QFont::Normal, secondaryLabelColor(appearance_, 0.35), row);
    shortcutLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    shortcutLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    shortcutLabel->setObjectName(QStringLiteral("sidebar-row-shortcut"));
    line->addWidget(shortcutLabel);
  }
  return row;
}

// Safe to call at any time and cheap when nothing changed. The settings win over the page beneath:
// with the tasks open and the settings over them, only "Settings" is highlighted. Highlights of
// thoughts and workspaces are not set here but in rebuildSections(), so they change only through a
// difference in the section content.
void LibrarySidebar::follow() {
  const InterfaceState& ui = store_.interface();
  newThought_->setEnabled(!store_.readOnly());
  setRowSelected(tasks_, ui.browsingTasks && !ui.showSettings);
  setRowSelected(library_, ui.browsingLibrary() && !ui.showSettings);
  setRowSelected(history_, ui.browsingHistory() && !ui.showSettings);
  setRowSelected(trash_, ui.showTrash && !ui.showSettings);
  setRowSelected(settings_, ui.showSettings);
  if (updateButton_) updateButton_->setPresent(ui.showLibrary);

  std::vector<SidebarSectionContent> sections = content_.sections(store_);
  if (sections != shown_) {
    // Stored first, because rebuildSections() reads shown_.
    shown_ = std::move(sections);
    rebuildSections();
  }
  sayRowPlacesSoon();
}

// Runs inside a header's or row's own click handler when that click changed the store. The old
// widgets therefore go through deleteLater(): deleting them here would destroy the button whose
// signal is still being delivered. The layout items belong to no one once taken out, so they are
// deleted directly; the trailing stretch is one without a widget.
void LibrarySidebar::rebuildSections() {
  while (QLayoutItem* item = sectionsColumn_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // The old widgets live on until the event loop deletes them, so the maps are emptied now to keep
  // the lookups from returning them.
  headers_.clear();
  rows_.clear();
  rowBoxes_.clear();
  for (const SidebarSectionContent& section : shown_) {
    auto* box = new QWidget(sectionsBox_);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);

    ControlButton::Style style;
    style.emphasis = ControlEmphasis::quiet;
    style.cornerRadius = 8;
    auto* header = new ControlButton(style, box);
    header->setAppearance(appearance_);
    header->setObjectName(QStringLiteral("sidebar-section-") + section.id);
    header->setFixedHeight(kSectionHeaderHeight);
    header->setAccessibleName(section.title);
    header->setAccessibleDescription(section.expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    QString help =
        (section.expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + section.title.toLower();
    if (section.help) help += QStringLiteral(" · ") + *section.help;
    header->setToolTip(help);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(10);
    auto* chevron = new SidebarChevron(secondaryLabelColor(appearance_), section.expanded ? 90 : 0, header);
    chevron->setObjectName(QStringLiteral("sidebar-chevron"));
    line->addWidget(chevron);
    QLabel* title = rowLabel(section.title, 12, secondaryLabelColor(appearance_), header);
    QFont font = title->font();
    font.setWeight(QFont::Medium);
    title->setFont(font);
    line->addWidget(title, 1);
    // A copy, since the section refers into shown_, which the click itself may cause to be
    // replaced.
    const QString id = section.id;
    connect(header, &QAbstractButton::clicked, this, [this, id] { toggleSection(id); });
    stack->addWidget(header);
    headers_[section.id] = header;

    // True only for the section whose header was just clicked. Dropping the earlier motion keeps
    // the start below from touching it when this rebuild makes none.
    const bool moving = pendingFold_ && pendingFold_->sectionID == section.id;
    if (moving) foldMotion_ = nullptr;
    // Folding needs the picture taken before the store changed, since the rows themselves are not
    // built for a collapsed section. The stack holds just the header here, so the picture goes in
    // at index 1, right under it.
    if (moving && !section.expanded && !pendingFold_->rows.isNull())
      foldMotion_ = SidebarFoldMotion::folding(*chevron, pendingFold_->rows, *stack, stack->count(), *box);
    if (section.expanded) {
      auto* rowsBox = new QWidget(box);
      auto* rowsColumn = new QVBoxLayout(rowsBox);
      rowsColumn->setContentsMargins(0, 0, 0, 0);
      rowsColumn->setSpacing(2);
      stack->addWidget(rowsBox);
      // Kept so that toggleSection() can take a picture of these rows when the section is next
      // folded.
      rowBoxes_[section.id] = rowsBox;
      watchPlaceOf(*rowsBox);
      for (const SidebarItem& item : section.items) {
        ControlButton* row =
            makeRow(item.workspace ? QStringLiteral("square.grid.2x2") : QStringLiteral("text.alignleft"), item.title,
                    std::nullopt, item.context, rowsBox);
        row->setObjectName((item.workspace ? QStringLiteral("workspace-") : QStringLiteral("thought-")) + item.id);
        setRowSelected(row, item.selected);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The item is captured by value because shown_ may be replaced while the row still has a
        // handler running. The position arrives in the row's coordinates and the menu wants global
        // ones.
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, item, row](const QPoint& at) { showMenu(item, row->mapToGlobal(at)); });
        connect(row, &QAbstractButton::clicked, this, [this, item] {
          if (item.workspace && actions_.openWorkspace) actions_.openWorkspace(item.id);
          if (!item.workspace && actions_.openThought) actions_.openThought(item.id);
        });
        rowsColumn->addWidget(row);
        // Keyed by section as well as item, so an item listed in two sections keeps a row for
        // each.
        rows_[{section.id, item.id}] = row;
        watchPlaceOf(*row);
      }
      if (moving) foldMotion_ = SidebarFoldMotion::unfolding(*chevron, *rowsBox);
    }
    // Started once the section's contents are in place. The motion frees itself on stopping, which
    // is why foldMotion_ is a QPointer.
    if (moving && foldMotion_) foldMotion_->start(QAbstractAnimation::DeleteWhenStopped);
    sectionsColumn_->addWidget(box);
    watchPlaceOf(*box);
  }
  // Takes the height left over, so that a few short sections stay at the top instead of spreading
  // out.
  sectionsColumn_->addStretch(1);
}

ControlButton* LibrarySidebar::sectionHeader(const QString& sectionID) const {
  const auto found = headers_.find(sectionID);
  return found == headers_.end() ? nullptr : found->second;
}

ControlButton* LibrarySidebar::itemRow(const QString& sectionID, const QString& itemID) const {
  const auto found = rows_.find({sectionID, itemID});
  return found == rows_.end() ? nullptr : found->second;
}

// The order is a contract with showMenu(), which pairs these entries with its handlers by index;
// adding, removing or moving one here needs the same change there.
std::vector<std::pair<QString, bool>> LibrarySidebar::menuItems(const SidebarItem& item) const {
  const bool writable = !store_.readOnly();
  if (item.workspace) {
    const std::vector<QString>& pins = store_.interface().pinnedWorkspaceIDs;
    const bool pinned = std::ranges::find(pins, item.id) != pins.end();
    return {{pinned ? QStringLiteral("Unpin workspace") : QStringLiteral("Pin workspace"), true},
            {QStringLiteral("Move workspace to Trash…"), writable}};
  }
  return {{QStringLiteral("Rename…"), writable},
          {QStringLiteral("Explore connections"), true},
          {QStringLiteral("New workspace from thought"), writable},
          {QStringLiteral("Move to Trash…"), writable}};
}

// The handlers outlive this call, so they hold copies of the id and the reference, not the item
// passed in.
void LibrarySidebar::showMenu(const SidebarItem& item, const QPoint& at) {
  // Shown without a loop of its own: any change of the library makes the
  // rows again (the one that asked among them), and none of them is still
  // in its handler while the menu is open. The menu goes once it closes.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  traceActiveMenuItems(*menu);
  const std::vector<std::pair<QString, bool>> items = menuItems(item);
  const ContentRef ref = ContentRef::thought(item.id);
  const QString id = item.id;
  std::vector<std::function<void()>> runs;
  // One handler for each entry of menuItems(), in the same order. Pinning goes straight to the
  // store; the others go through actions_ and do nothing if that action is empty.
  if (item.workspace) {
    runs = {[this, id] { toggleWorkspacePin(store_, id); },
            [this, id] {
              if (actions_.trashWorkspace) actions_.trashWorkspace(id);
            }};
  } else {
    runs = {[this, id] {
              if (actions_.renameThought) actions_.renameThought(id);
            },
            [this, ref] {
              if (actions_.explore) actions_.explore(ref);
            },
            [this, ref] {
              // The library may have turned read-only while the menu was open.
              if (!store_.readOnly() && actions_.startWorkspace) actions_.startWorkspace(ref);
            },
            [this, ref] {
              if (actions_.trashWriting) actions_.trashWriting(ref);
            }};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Sets the last entry, the move to Trash, apart from the rest: after the first of two for a
    // workspace, after the third of four for a thought.
    if (i + 1 == items.size()) menu->addSeparator();
    QAction* action = menu->addAction(items[i].first);
    action->setEnabled(items[i].second);
    // The connection keeps its own copy of the handler, so the local vector may go before an entry
    // is chosen.
    connect(action, &QAction::triggered, this, runs[i]);
  }
  // Returns at once, unlike exec(), so the row's handler ends while the menu is still open.
  menu->popup(at);
}

} // namespace velmora
