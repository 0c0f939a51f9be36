/*
 * Builds the settings screen and keeps it in step with the store. A tab click only writes the
 * chosen page to the store; the store's pagesChanged then leads through follow to showPage, which
 * replaces the scroll area and its blocks. Changes of page made elsewhere take that same path, so
 * tabs and content agree. The same signal opens or closes the Notion import sheet. The services
 * are borrowed pointers and must outlive the screen, whose destructor still calls the restore
 * controller.
 */
#include "Velmora/shell/SettingsView.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/views/NotionImportSheet.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"
#include "Velmora/shell/LibrarySettingsPage.h"
#include "Velmora/shell/SettingsRegistry.h"
#include "Velmora/shell/WorkingSurface.h"
#include "Velmora/shell/updates/AppUpdateControls.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"

#include "core/foundation/NextTurn.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Info messages are off by default; the rule "velmora.window.info=true" turns on the tab positions
// logged below.
Q_LOGGING_CATEGORY(settingsLog, "velmora.window", QtWarningMsg)

int pageIndex(SettingsPage page) {
  for (std::size_t i = 0; i < kSettingsPages.size(); ++i)
    if (kSettingsPages[i] == page) return static_cast<int>(i);
  return 0;
}

} // namespace

SettingsView::SettingsView(AppStore& store, SettingsServices services, AppearanceSettings appearance, QWidget* parent)
    : QWidget(parent), store_(store), services_(std::move(services)), appearance_(appearance) {
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  surface_ = new WorkingSurface(PaletteColor::paper, appearance_.appearance, this);
  surface_->setIncreasedContrast(appearance_.increasedContrast);
  whole->addWidget(surface_);
  auto* column = new QVBoxLayout(surface_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new PageHeader(kContentWidth, surface_);
  QStringList titles;
  for (SettingsPage page : kSettingsPages) titles << settingsPageTitle(page);
  // Read before the tabs are made, so the selected tab and the first page built come from the same
  // value.
  shown_ = store_.interface().settingsPage;
  tabs_ = new PageTabs(titles, pageIndex(shown_), appearance_.appearance, header);
  tabs_->setAccessibleName(QStringLiteral("Settings category"));
  header->addItem(tabs_);
  column->addWidget(header);
  connect(tabs_, &PageTabs::selectionChanged, this, [this](int index) {
    const SettingsPage page = kSettingsPages.at(static_cast<std::size_t>(index));
    store_.updateInterface([page](InterfaceState& ui) { ui.settingsPage = page; });
  });
  connect(&store_, &AppStore::pagesChanged, this, &SettingsView::follow);
  showPage(shown_);
  // Shown once the screen is on the window, so the sheet has its parent.
  QMetaObject::invokeMethod(this, &SettingsView::followNotionImport, Qt::QueuedConnection);
}

SettingsView::~SettingsView() {
  // Leaving the screen: a backup read not yet confirmed stops.
  if (services_.backupRestore) services_.backupRestore->cancelUnconfirmed();
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sayTabPlacesSoon();
}

void SettingsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sayTabPlacesSoon();
}

void SettingsView::sayTabPlacesSoon() {
  // One report may wait at a time: a show and several resizes in the same turn give a single pass
  // over the tabs.
  if (!settingsLog().isInfoEnabled() || tabPlacesDue_) return;
  tabPlacesDue_ = true;
  onNextTurn(this, [this] {
    tabPlacesDue_ = false;
    if (!isVisible()) return;
    for (int i = 0; i < tabs_->count(); ++i) {
      const ControlButton* tab = tabs_->option(i);
      if (!tab->isVisible()) continue;
      const QPoint centre = tab->mapTo(window(), tab->rect().center());
      // try_emplace leaves an existing entry alone, so `said` still holds the last logged place. A
      // tab logged at 300,40 is skipped while it stays there and logged again once its centre
      // differs.
      auto [said, added] = saidTabs_.try_emplace(tab->text(), centre);
      if (!added && said->second == centre) continue;
      said->second = centre;
      qCInfo(settingsLog, "settings tab \"%s\" at %d,%d in the window", qUtf8Printable(tab->text()), centre.x(),
             centre.y());
    }
  });
}

void SettingsView::setSidebarVisible(bool visible) {
  surface_->setSidebarVisible(visible);
}

void SettingsView::follow() {
  // Comes before the early return below, because the import flag can change while the page stays
  // the same.
  followNotionImport();
  const SettingsPage page = store_.interface().settingsPage;
  if (page == shown_) return;
  if (page != SettingsPage::library && services_.backupRestore) services_.backupRestore->cancelUnconfirmed();
  tabs_->setSelection(pageIndex(page));
  showPage(page);
}

NotionImportSheet* SettingsView::notionImportSheet() const {
  // The cast holds because followNotionImport is the one place that sets importSheet_; the
  // QPointer gives null once the sheet is destroyed.
  return static_cast<NotionImportSheet*>(importSheet_.data());
}

void SettingsView::followNotionImport() {
  NotionImportSheet* shown = notionImportSheet();
  if (!store_.interface().showNotionImport) {
    // A sheet that is committing stays open even though the store no longer asks for it.
    if (shown && !shown->controller().committing()) shown->close();
    return;
  }
  if (shown || !services_.notionImport.available()) return;
  auto* sheet = new NotionImportSheet(store_, services_.notionImport, appearance_.appearance, this);
  importSheet_ = sheet;
  // The sheet is still emitting here, so its deletion is deferred. importSheet_ is cleared before
  // the store is updated: that update can lead back into followNotionImport, which must not find
  // the finished sheet and close it again.
  connect(sheet, &QDialog::finished, this, [this, sheet] {
    sheet->deleteLater();
    importSheet_.clear();
    if (store_.interface().showNotionImport)
      store_.updateInterface([](InterfaceState& ui) { ui.showNotionImport = false; });
  });
  sheet->open();
}

void SettingsView::showPage(SettingsPage page) {
  shown_ = page;
  // The old page's parts die with its scroll area, so the pointers are reset first and the
  // accessors never give a part of a page being removed.
  library_ = nullptr;
  ai_ = nullptr;
  updateSettings_ = nullptr;
  // A new scroll area per page: the page starts at its top.
  if (scroll_) {
    // Deletion waits for the event loop, as the call may come from a widget on the old page;
    // hiding it now frees its place in the column at once.
    scroll_->hide();
    scroll_->deleteLater();
  }
  scroll_ = new QScrollArea(surface_);
  scroll_->setObjectName(QStringLiteral("settings-page-") + settingsPageTitle(page));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);

  // Has no parent until setWidget hands it to the scroll area below.
  auto* holder = new QWidget;
  auto* centring = new QHBoxLayout(holder);
  centring->setContentsMargins(0, 0, 0, 0);
  content_ = new QWidget(holder);
  content_->setMaximumWidth(kContentWidth);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* blocks = new QVBoxLayout(content_);
  blocks->setContentsMargins(24, 8, 24, 32);
  blocks->setSpacing(28);
  // As wide as it may be, up to 760, and centred.
  centring->addStretch(1);
  // The 1000 to 1 stretch gives the content nearly all the width until its maximum stops it: in
  // 1160 pixels it takes 760 and each side gets 200.
  centring->addWidget(content_, 1000);
  centring->addStretch(1);

  const Appearance look = appearance_.appearance;
  const SettingsSectionContext context{store_, look, this};
  // Adds the page's registered sections in order. A factory may return null to leave its section
  // out, as the reminders' one does while there is no scheduler.
  auto registered = [&] {
    if (!services_.registry) return;
    for (const SettingsSectionFactory& make : services_.registry->sections(page))
      if (QWidget* section = make(context, content_)) blocks->addWidget(section);
  };
  switch (page) {
  case SettingsPage::general:
    if (services_.updates) {
      updateSettings_ = new AppUpdateSettings(*services_.updates, look, content_);
      blocks->addWidget(updateSettings_);
    }
    registered();
    break;
  case SettingsPage::account: registered(); break;
  case SettingsPage::intelligence:
    // Without a model service the page stays empty.
    if (IntelligenceSeam* intelligence = store_.intelligence()) {
      ai_ = new AiSettingsPage(intelligence->connection(), look, services_.confirmDisconnect, content_);
      blocks->addWidget(ai_);
    }
    break;
  case SettingsPage::library:
    // registered() is not called here: the page is given the services, the registry among them.
    library_ = new LibrarySettingsPage(store_, services_, look, content_);
    blocks->addWidget(library_);
    break;
  }
  // Takes up the spare height, so a short page keeps its blocks at the top.
  blocks->addStretch(1);
  scroll_->setWidget(holder);
  // The page colour shows through: a scroll area paints its widget itself.
  holder->setAutoFillBackground(false);
  // The cast relies on the constructor having given surface_ a QVBoxLayout; stretch 1 gives the
  // page the height the header leaves.
  static_cast<QVBoxLayout*>(surface_->layout())->addWidget(scroll_, 1);
}

} // namespace velmora
