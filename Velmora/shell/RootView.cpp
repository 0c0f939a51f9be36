#include "Velmora/shell/RootView.h"

#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/ShellLook.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/NoticeBanner.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/StorageRecoveryBanner.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/shell/WorkingSurface.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StorageRecovery.h"
#include "Velmora/store/views/StoreDialogs.h"
#include "Velmora/trash/views/TrashPage.h"

#include "core/model/ReadableText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace velmora {

namespace {

// Off unless asked for ("velmora.window.info=true" in QT_LOGGING_RULES):
// tests that drive the program from outside read which page and writing the
// window shows.
Q_LOGGING_CATEGORY(windowLog, "velmora.window", QtWarningMsg)

constexpr RootPage kAllPages[] = {RootPage::settings, RootPage::tasks,  RootPage::history,        RootPage::library,
                                  RootPage::trash,    RootPage::canvas, RootPage::focusedThought, RootPage::empty};

QColor secondaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor primaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

// Keeps the sidebar at its full width, pinned to the slot's leading edge:
// as the slot narrows the sidebar is cut off from its trailing side rather
// than laid out again.
class SidebarSlot final : public QWidget {
public:
  using QWidget::QWidget;
  void setContent(QWidget* content) {
    content_ = content;
    content_->setGeometry(0, 0, RootView::kSidebarWidth, height());
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(0, 0, RootView::kSidebarWidth, height());
  }

private:
  QWidget* content_ = nullptr;
};

} // namespace

RootView::RootView(AppStore& store, AppearanceSettings appearance, ScreenSessions sessions, QWidget* parent)
    : QWidget(parent),
      store_(store),
      appearance_(appearance),
      sessions_(sessions),
      removalPresenter_(std::make_unique<DialogRemovalAlertPresenter>(this)) {
  setMinimumSize(760, 508);
  setTextColor(this, primaryText(appearance_.appearance));

  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  mainRow_ = new QWidget(this);
  fillBackground(mainRow_, paletteColor(PaletteColor::shell, appearance_.appearance));
  whole->addWidget(mainRow_);
  auto* row = new QHBoxLayout(mainRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* slot = new SidebarSlot(mainRow_);
  sidebar_ = slot;
  sidebar_->setObjectName(QStringLiteral("sidebar-slot"));
  sidebar_->setAccessibleName(QStringLiteral("Sidebar"));
  librarySidebar_ = new LibrarySidebar(store_, appearance_.appearance, slot);
  librarySidebar_->setIncreasedContrast(appearance_.increasedContrast);
  librarySidebar_->setReduceMotion(appearance_.reduceMotion);
  slot->setContent(librarySidebar_);
  row->addWidget(sidebar_);
  sidebarMotion_ = new QVariantAnimation(this);
  sidebarMotion_->setDuration(kSidebarMilliseconds);
  sidebarMotion_->setEasingCurve(QEasingCurve::OutCubic);
  connect(sidebarMotion_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& width) { sidebar_->setFixedWidth(width.toInt()); });
  sidebarShown_ = store_.interface().showLibrary;
  sidebar_->setFixedWidth(sidebarShown_ ? kSidebarWidth : 0);

  auto* column = new QVBoxLayout;
  column_ = column;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new WindowToolbar(store_, sessions_.canvas.discovery, mainRow_);
  toolbar_->setAppearance(appearance_.appearance);
  column->addWidget(toolbar_);
  // The sidebar button stays at the start of the toolbar row whether the
  // sidebar shows or not, vertically centred on the 52 px row.
  QWidget* sidebarButton = toolbar_->sidebarButton();
  sidebarButton->setParent(mainRow_);
  sidebarButton->move(12, (WindowToolbar::kHeight - sidebarButton->height()) / 2);

  // The storage recovery banner goes between the toolbar and the page
  // while there is a storage error (refreshStorageBanner()).

  pages_ = new QStackedWidget(mainRow_);
  for (RootPage page : kAllPages) {
    QWidget* widget = page == RootPage::empty     ? makeEmptyState()
                      : page == RootPage::trash   ? makeTrashPage()
                      : page == RootPage::history ? makeHistoryPage()
                                                  : makePlaceholderPage(page);
    pageWidgets_[page] = widget;
    pages_->addWidget(widget);
  }
  column->addWidget(pages_, 1);
  row->addLayout(column, 1);

  search_ = new SearchLayer(appearance_.appearance, appearance_.reduceMotion, this);
  search_->setDismiss([this] { store_.updateInterface([](InterfaceState& ui) { ui.showSearch = false; }); });
  notice_ = new NoticeBanner(store_, appearance_.appearance, this);
  // The palette is modal over the window: whatever beneath it takes the
  // keyboard while it is open (a screen refreshing its rows, a focus restore
  // queued before Ctrl+K, Qt moving the focus on from a widget it hides)
  // hands it straight back, before another key can go astray.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && store_.interface().showSearch && search_->presented() && mainRow_->isAncestorOf(now))
      search_->setFocus(Qt::OtherFocusReason);
  });

  for (auto signal :
       {&AppStore::pagesChanged, &AppStore::sidebarChanged, &AppStore::noticeChanged, &AppStore::readOnlyChanged,
        &AppStore::storageErrorChanged, &AppStore::selectionChanged, &AppStore::editorRequestsChanged})
    connect(&store_, signal, this, &RootView::refresh);
  connect(&store_, &AppStore::libraryChanged, this, &RootView::refresh);
  refresh();
}

void RootView::setSearchContent(std::function<void()> make) {
  makeSearchContent_ = std::move(make);
  if (store_.interface().showSearch) refresh();
}

void RootView::setSidebarActions(SidebarActions actions) {
  librarySidebar_->setActions(std::move(actions));
}

void RootView::setOpenWorkspace(OpenRestoredWorkspace open) {
  notice_->setOpenWorkspace(std::move(open));
}

void RootView::setStorageRecovery(StorageRecoveryController* recovery, std::function<void(SettingsPage)> openSettings) {
  recovery_ = recovery;
  openSettings_ = std::move(openSettings);
  // A banner made before keeps working with what it had.
  delete storageBanner_.data();
  refreshStorageBanner();
}

void RootView::setSettingsView(std::function<SettingsView*(QWidget* parent)> make) {
  makeSettings_ = std::move(make);
  refresh();
}

RootView::~RootView() {
  // The banner goes before the controller it may be using.
  delete storageBanner_.data();
}

StorageRecoveryBanner* RootView::storageBanner() const {
  return storageBanner_.data();
}

SettingsView* RootView::settingsView() const {
  return settingsView_.data();
}

void RootView::refreshStorageBanner() {
  const bool error = store_.saving().error().has_value();
  if (!error) {
    delete storageBanner_.data();
    return;
  }
  if (storageBanner_) return;
  // Made anew each time an error is set, so its details start folded.
  StorageRecoveryController* recovery = recovery_.data();
  if (!recovery) {
    if (!ownRecovery_) ownRecovery_ = std::make_unique<StorageRecoveryController>(store_);
    recovery = ownRecovery_.get();
  }
  storageBanner_ = new StorageRecoveryBanner(store_, *recovery, appearance_.appearance, openSettings_, mainRow_);
  column_->insertWidget(1, storageBanner_);
}

void RootView::refreshSettingsView() {
  const bool shown = page_ == RootPage::settings && makeSettings_;
  if (!shown) {
    // Leaving the settings ends the screen and what it held.
    delete settingsView_.data();
    return;
  }
  if (!settingsView_) {
    settingsView_ = makeSettings_(pages_);
    pages_->addWidget(settingsView_);
  }
  settingsView_->setSidebarVisible(store_.interface().showLibrary);
  pages_->setCurrentWidget(settingsView_);
}

void RootView::setTasksView(std::function<QWidget*(QWidget* parent)> make) {
  makeTasks_ = std::move(make);
  refresh();
}

void RootView::refreshTasksView() {
  const bool shown = page_ == RootPage::tasks && makeTasks_;
  if (!shown) {
    if (!tasksView_) return;
    // The screen may be handling the very event that changed the page.
    tasksView_->hide();
    tasksView_->deleteLater();
    tasksView_ = nullptr;
    if (tasksPlaceholder_) tasksPlaceholder_->setVisible(!makeTasks_);
    return;
  }
  if (tasksView_) return;
  QWidget* page = pageWidgets_.at(RootPage::tasks);
  tasksView_ = makeTasks_(page);
  if (!tasksView_) return;
  if (tasksPlaceholder_) tasksPlaceholder_->hide();
  page->layout()->addWidget(tasksView_);
  tasksView_->show();
}

void RootView::setOpenPassage(std::function<void(const QString&, const ContentRef&)> open) {
  openPassage_ = std::move(open);
  if (focused_) focused_->setOpenPassage(openPassage_);
}

void RootView::setExplore(std::function<void(const ContentRef&)> explore) {
  explore_ = std::move(explore);
  if (focused_) focused_->setExplore(explore_);
}

QWidget* RootView::makeEmptyState() {
  // In a read-only library (one that couldn't be read, too) it still
  // invites, with "Start writing" disabled; the storage banner above says why.
  auto* page = new QWidget(this);
  auto* stack = new QVBoxLayout(page);
  stack->setSpacing(18);
  stack->addStretch(1);

  auto* symbol = new QLabel(page);
  symbol->setPixmap(
      symbolIcon(QStringLiteral("square.and.pencil"), secondaryText(appearance_.appearance)).pixmap(34, 34));

  auto* title = new QLabel(QStringLiteral("Room for a thought."), page);
  QFont titleFont = title->font();
  titleFont.setPixelSize(26);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);

  auto* line = new QLabel(QStringLiteral("Write now. Find the connections later."), page);
  setTextColor(line, secondaryText(appearance_.appearance));

  startButton_ = ControlButton::toolbarAction(QStringLiteral("Start writing"), ControlEmphasis::primary, false, page);
  startButton_->setAppearance(appearance_.appearance);
  connect(startButton_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && startWriting_) startWriting_();
  });

  for (QWidget* item : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(title), static_cast<QWidget*>(line),
                        static_cast<QWidget*>(startButton_)})
    stack->addWidget(item, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  return page;
}

QWidget* RootView::makePlaceholderPage(RootPage page) {
  // The page's own view comes with its part of the application; until then
  // it is its title on its working surface.
  auto* widget = new WorkingSurface(pageSurface(page).value_or(PaletteColor::paper), appearance_.appearance, this);
  widget->setIncreasedContrast(appearance_.increasedContrast);
  surfaces_.push_back(widget);
  auto* layout = new QVBoxLayout(widget);
  // The focused writing's page comes and goes with the writing it shows,
  // the canvas with its workspace.
  if (page == RootPage::focusedThought || page == RootPage::canvas) {
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
  }
  auto* label = new QLabel(pageName(page), widget);
  setTextColor(label, secondaryText(appearance_.appearance));
  layout->addWidget(label, 0, Qt::AlignCenter);
  if (page == RootPage::tasks) {
    // The tasks screen, when the program has one, fills the page instead.
    layout->setContentsMargins(0, 0, 0, 0);
    tasksPlaceholder_ = label;
  }
  return widget;
}

void RootView::setJumpToHeading(std::function<void(const QString&, const ContentRef&)> jump) {
  jumpToHeading_ = std::move(jump);
  if (focused_) focused_->setJumpToHeading(jumpToHeading_);
}

void RootView::setLibraryPage(std::function<QWidget*(QWidget* parent)> make) {
  makeLibraryPage_ = std::move(make);
  if (page_ == RootPage::library) ensureLibraryPage();
}

// Made the first time the Library page shows, like the Trash.
void RootView::ensureLibraryPage() {
  if (libraryPage_ || !makeLibraryPage_) return;
  QWidget* surface = pageWidgets_[RootPage::library];
  QLayout* layout = surface->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->setContentsMargins(0, 0, 0, 0);
  libraryPage_ = makeLibraryPage_(surface);
  layout->addWidget(libraryPage_);
}

QWidget* RootView::makeHistoryPage() {
  if (!sessions_.history) return makePlaceholderPage(RootPage::history);
  auto* surface = new WorkingSurface(PaletteColor::paper, appearance_.appearance, this);
  surface->setIncreasedContrast(appearance_.increasedContrast);
  surfaces_.push_back(surface);
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 0, 0, 0);
  return surface;
}

// The browser itself waits until the history is first shown, as the Trash
// does: most starts never show it, and it is a sizeable screen to build.
void RootView::ensureHistoryBrowser() {
  if (historyBrowser_) return;
  if (!sessions_.history) return;
  QWidget* surface = pageWidgets_.at(RootPage::history);
  historyBrowser_ = new HistoryBrowser(store_, *sessions_.history, appearance_.appearance, surface);
  surface->layout()->addWidget(historyBrowser_);
}

QWidget* RootView::makeTrashPage() {
  auto* surface = new WorkingSurface(PaletteColor::paper, appearance_.appearance, this);
  surface->setIncreasedContrast(appearance_.increasedContrast);
  surfaces_.push_back(surface);
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 0, 0, 0);
  return surface;
}

// The page itself waits until the Trash is first opened: made with the root
// view, its gathering of every trashed item held up the first window.
void RootView::ensureTrashPage() {
  if (trashPage_) return;
  QWidget* surface = pageWidgets_.at(RootPage::trash);
  trashPage_ = new TrashPage(store_, *removalPresenter_, appearance_.appearance, surface);
  surface->layout()->addWidget(trashPage_);
}

void RootView::refresh() {
  // Where the keyboard was before the page changes: a page hidden with it
  // makes Qt move it on along the tab order, into the toolbar.
  const QPointer<QWidget> hadKeyboard = window()->focusWidget();
  page_ = choosePage(pageFlags(store_));
  if (page_ == RootPage::trash) ensureTrashPage();
  if (page_ == RootPage::history) ensureHistoryBrowser();
  if (page_ == RootPage::library) ensureLibraryPage();
  // The settings screen, once made, is a page of its own: showing its
  // placeholder first would hide and show it again at every refresh, and
  // hiding a widget makes Qt forget the pending repaints of everything
  // beneath it, the import sheet's window included.
  QWidget* shown = page_ == RootPage::settings && settingsView_ ? settingsView_.data() : pageWidgets_.at(page_);
  pages_->setCurrentWidget(shown);
  refreshSettingsView();
  refreshTasksView();
  showFocusedThought();
  if (showWorkspaceCanvas() && hadKeyboard && pages_->isAncestorOf(hadKeyboard) && !hadKeyboard->isVisible())
    canvas_->setFocus(Qt::OtherFocusReason);
  showSidebar(store_.interface().showLibrary);
  for (WorkingSurface* surface : surfaces_) surface->setSidebarVisible(store_.interface().showLibrary);
  toolbar_->refresh();
  refreshStorageBanner();
  startButton_->setEnabled(!store_.readOnly());

  search_->setGeometry(rect());
  if (store_.interface().showSearch && makeSearchContent_) std::exchange(makeSearchContent_, nullptr)();
  search_->present(store_.interface().showSearch);
  // The keyboard leaves the window beneath while the palette is open.
  if (store_.interface().showSearch && mainRow_->isAncestorOf(QApplication::focusWidget())) search_->setFocus();

  // A notice set while the palette is open waits for it to close.
  const bool showsNotice = store_.interface().notice.has_value() && !store_.interface().showSearch;
  notice_->setVisible(showsNotice);
  if (showsNotice) {
    notice_->refresh();
    placeNotice();
    notice_->raise();
  }
  const std::optional<QString> shownNotice = showsNotice ? store_.interface().notice : std::nullopt;
  if (shownNotice && shownNotice != saidNotice_) qCInfo(windowLog, "notice shows \"%s\"", qUtf8Printable(*shownNotice));
  saidNotice_ = shownNotice;
  toolbar_->sidebarButton()->raise();
  sayWhatShows();
}

void RootView::sayWhatShows() {
  if (!windowLog().isInfoEnabled()) return;
  QString shows = page_ == RootPage::empty ? QStringLiteral("the empty state") : pageName(page_);
  const Collection& library = store_.archive().collection;
  const std::optional<ContentRef>& focused = store_.archive().session.focused;
  if (page_ == RootPage::focusedThought && focused)
    shows += u' ' + focused->id() + QStringLiteral(" \"") +
             generatedTitle(library, *focused).value_or(QStringLiteral("Untitled thought")) + u'"';
  if (const std::optional<Workspace> workspace = store_.workspace(); page_ == RootPage::canvas && workspace)
    shows += u' ' + workspace->id + QStringLiteral(" \"") + workspace->title + u'"';
  if (store_.interface().showSearch) shows += QStringLiteral(" under the search palette");
  if (shows == saidShows_) return;
  saidShows_ = shows;
  qCInfo(windowLog, "window shows %s", qUtf8Printable(shows));
}

void RootView::setCodeHighlighting(CodeSyntaxHighlighter* highlighter, DelayedCalls* delays) {
  highlighter_ = highlighter;
  delays_ = delays;
  if (focused_ && highlighter_ && delays_) focused_->setCodeHighlighting(*highlighter_, *delays_);
}

void RootView::setEquations(WritingEquationRenderer* equations) {
  equations_ = equations;
  if (focused_ && equations_) focused_->setEquations(*equations_);
  if (canvas_) canvas_->setEquations(equations_);
}

void RootView::setCanvasActions(CanvasActions actions) {
  canvasActions_ = std::move(actions);
  if (canvas_) canvas_->setActions(canvasActions_);
}

bool RootView::showWorkspaceCanvas() {
  const std::optional<Workspace> workspace = store_.workspace();
  const bool shown = page_ == RootPage::canvas && workspace;
  if (canvas_ && (!shown || canvas_->workspaceID() != workspace->id)) {
    // The old canvas may be handling the very event that changed the page.
    canvas_->hide();
    canvas_->deleteLater();
    canvas_ = nullptr;
  }
  if (!shown || canvas_) return false;
  QWidget* page = pageWidgets_.at(RootPage::canvas);
  canvas_ = new WorkspaceCanvas(store_, workspace->id, appearance_.appearance, sessions_.canvas, page);
  canvas_->setActions(canvasActions_);
  canvas_->setIncreasedContrast(appearance_.increasedContrast);
  canvas_->setReduceMotion(appearance_.reduceMotion);
  canvas_->setEquations(equations_);
  page->layout()->addWidget(canvas_);
  canvas_->show();
  return true;
}

void RootView::showFocusedThought() {
  const std::optional<ContentRef>& focused = store_.archive().session.focused;
  if (page_ != RootPage::focusedThought || !focused) {
    if (!focused_) return;
    // The writing went away or another page shows: the editor stops at once,
    // persisting nothing, and goes once the current event is done with it.
    focused_->editor()->detach();
    focused_->hide();
    focused_->deleteLater();
    focused_ = nullptr;
    qCInfo(windowLog, "thought page closed");
    return;
  }
  if (makingFocused_) return;
  if (!focused_) {
    QWidget* page = pageWidgets_.at(RootPage::focusedThought);
    qCInfo(windowLog, "thought page made for %s", qUtf8Printable(focused->id()));
    makingFocused_ = true;
    focused_ = new FocusedThought(store_, *focused, appearance_, sessions_.canvas.intelligence, page);
    makingFocused_ = false;
    focused_->setOpenPassage(openPassage_);
    focused_->setExplore(explore_);
    focused_->setJumpToHeading(jumpToHeading_);
    if (highlighter_ && delays_) focused_->setCodeHighlighting(*highlighter_, *delays_);
    if (equations_) focused_->setEquations(*equations_);
    page->layout()->addWidget(focused_);
    return;
  }
  focused_->setRef(*focused);
  focused_->refresh();
}

void RootView::showSidebar(bool shown) {
  // Hit testing follows the flag at once; the width follows it animated.
  sidebar_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  if (shown == sidebarShown_) return;
  sidebarShown_ = shown;
  const int target = shown ? kSidebarWidth : 0;
  sidebarMotion_->stop();
  if (appearance_.reduceMotion || !isVisible()) {
    sidebar_->setFixedWidth(target);
    return;
  }
  sidebarMotion_->setStartValue(sidebar_->width());
  sidebarMotion_->setEndValue(target);
  sidebarMotion_->start();
}

void RootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  search_->setGeometry(rect());
  placeNotice();
}

void RootView::placeNotice() {
  const int width = std::min(notice_->preferredWidth(), this->width() - 24);
  const int height = notice_->heightForWidth(width) > 0 ? notice_->heightForWidth(width) : notice_->sizeHint().height();
  notice_->setGeometry((this->width() - width) / 2, this->height() - 22 - height, width, height);
}

} // namespace velmora
