#include "Velmora/shell/WindowToolbar.h"

#include "Velmora/controls/look/ElidedLabel.h"

#include "Velmora/canvas/CanvasCardPresentation.h"
#include "Velmora/canvas/views/WorkspaceSuggestionControls.h"
#include "Velmora/canvas/views/WorkspaceTitle.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/store/WorkspaceSaving.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/intelligence/WorkspaceDiscovery.h"
#include "Velmora/library/views/ThoughtNavigationControls.h"
#include "Velmora/shell/ThoughtRenameDialog.h"
#include "Velmora/shell/updates/AppUpdateControls.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarPinning.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>

#include <QLabel>
#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.window.info=true" in QT_LOGGING_RULES):
// tests that drive the program from outside read which page title the
// toolbar drew, and where.
Q_LOGGING_CATEGORY(toolbarLog, "velmora.window", QtWarningMsg)

// The title button's longest label before it ends in an ellipsis.
constexpr int kThoughtTitleWidth = 420;

QColor symbolColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(0xd1, 0xd1, 0xd6) : QColor(0x3c, 0x3c, 0x43);
}

QColor secondaryColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

// One line that ends in "…" when the toolbar is narrower than its text.
ElidedLabel* makeLabel(int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new ElidedLabel(QString(), parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  return label;
}

} // namespace

QString sidebarButtonLabel(bool sidebarShown) {
  return sidebarShown ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar");
}

QString sidebarButtonToolTip(bool sidebarShown) {
  return sidebarButtonLabel(sidebarShown) + QStringLiteral(" · Ctrl+Alt+B");
}

WindowToolbar::WindowToolbar(AppStore& store, WorkspaceDiscovery* discovery, QWidget* parent)
    : QWidget(parent), store_(store), discovery_(discovery) {
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(8);
  // Made in the order of the keyboard focus chain.
  buildNavigation();
  buildPageControls();
  buildContentTitles();
  buildWorkspaceControls();
  buildCanvasActions();

  row_->addWidget(navigationGroup_);
  row_->addWidget(title_, 1);
  row_->addWidget(newTask_);
  row_->addWidget(return_);
  row_->addWidget(connections_);
  row_->addWidget(thoughtTitle_);
  row_->addWidget(contentTitle_, 1);
  // The open thought's outline, references and exploring.
  thoughtControls_ = new ThoughtNavigationControls(store_, Appearance::light, this);
  row_->addWidget(thoughtControls_);
  row_->addWidget(workspaceTitle_);
  row_->addWidget(workspaceSummary_);
  row_->addWidget(saveWorkspace_);
  row_->addWidget(pinWorkspace_);
  row_->addWidget(suggestions_);
  row_->addWidget(newThought_);
  row_->addWidget(addContent_);
  setAppearance(Appearance::light);
}

void WindowToolbar::buildNavigation() {
  // The title-bar row's small control: no border, the symbol alone in the
  // secondary label colour, a quiet highlight under the pointer.
  sidebarButton_ = new EditorControlButton(this);
  sidebarButton_->setObjectName(QStringLiteral("sidebar-toggle"));
  sidebarButton_->setFixedSize(32, 26);
  sidebarButton_->setIconSize(QSize(15, 15));
  connect(sidebarButton_, &EditorControlButton::clicked, this,
          [this] { store_.updateInterface([](InterfaceState& ui) { ui.showLibrary = !ui.showLibrary; }); });

  navigationGroup_ = new QWidget(this);
  auto* group = new QHBoxLayout(navigationGroup_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(0);
  back_ = ControlButton::toolbarIcon({}, QStringLiteral("Back"), QStringLiteral("Back · Ctrl+["),
                                     ControlEmphasis::quiet, navigationGroup_);
  forward_ = ControlButton::toolbarIcon({}, QStringLiteral("Forward"), QStringLiteral("Forward · Ctrl+]"),
                                        ControlEmphasis::quiet, navigationGroup_);
  group->addWidget(back_);
  group->addWidget(forward_);
  navigationGroup_->setFixedSize(navigationGroup_->sizeHint());
  connect(back_, &ControlButton::clicked, this, [this] {
    if (actions_.traverse) actions_.traverse(false);
  });
  connect(forward_, &ControlButton::clicked, this, [this] {
    if (actions_.traverse) actions_.traverse(true);
  });
}

void WindowToolbar::buildPageControls() {
  title_ = makeLabel(14, QFont::Medium, this);
  title_->setObjectName(QStringLiteral("window-page-title"));
  title_->setAccessibleName(QStringLiteral("window-page-title"));

  newTask_ = ControlButton::toolbarIcon({}, QStringLiteral("New task"), QStringLiteral("Create a task"),
                                        ControlEmphasis::quiet, this);
  connect(newTask_, &ControlButton::clicked, this, [this] {
    if (actions_.newTask) actions_.newTask();
  });

  ControlButton::Style returnStyle;
  returnStyle.textPadding = 8;
  returnStyle.iconSize = 14;
  return_ = new ControlButton(returnStyle, this);
  QFont returnFont = return_->font();
  returnFont.setPixelSize(12);
  returnFont.setWeight(QFont::Normal);
  return_->setFont(returnFont);
  return_->setToolTip(QStringLiteral("Return to workspace"));
  connect(return_, &ControlButton::clicked, this, [this] {
    // The workspace is read again: it may have gone since the row was drawn.
    if (const std::optional<Workspace> workspace = store_.workspace(); workspace && actions_.openWorkspace)
      actions_.openWorkspace(workspace->id);
  });

  connections_ = makeLabel(12, QFont::Medium, this);
  connections_->setFullText(QStringLiteral("Connections"));
}

void WindowToolbar::buildContentTitles() {
  // Stands where the thought's title control and the workspace's toolbar
  // go: the focused content's name, or the workspace's title.
  contentTitle_ = makeLabel(13, QFont::Medium, this);
  contentTitle_->setObjectName(QStringLiteral("window-content-title"));
  // The open thought's name as a button: a click asks for a new name.
  ControlButton::Style titleStyle;
  titleStyle.textPadding = 8;
  thoughtTitle_ = new ControlButton(titleStyle, this);
  thoughtTitle_->setObjectName(QStringLiteral("thought-title"));
  connect(thoughtTitle_, &ControlButton::clicked, this, [this] {
    if (!titledThoughtID_.isEmpty()) requestRenameThought(store_, window(), titledThoughtID_);
  });
  if (toolbarLog().isInfoEnabled()) {
    title_->installEventFilter(this);
    thoughtTitle_->installEventFilter(this);
  }
}

void WindowToolbar::buildWorkspaceControls() {
  // The open workspace's title and menu.
  workspaceTitle_ = new WorkspaceTitle(store_, this);
  if (toolbarLog().isInfoEnabled()) workspaceTitle_->button()->installEventFilter(this);
  // One line about the open workspace's cards, after its title.
  workspaceSummary_ = makeLabel(12, QFont::Normal, this);
  workspaceSummary_->setObjectName(QStringLiteral("window-workspace-summary"));
  QPalette summaryPalette = workspaceSummary_->palette();
  QColor summaryInk = summaryPalette.color(QPalette::WindowText);
  summaryInk.setAlphaF(0.55F);
  summaryPalette.setColor(QPalette::WindowText, summaryInk);
  workspaceSummary_->setPalette(summaryPalette);
  // An exploring workspace can be kept.
  saveWorkspace_ =
      ControlButton::toolbarAction(QStringLiteral("Save as workspace"), ControlEmphasis::secondary, true, this);
  saveWorkspace_->setToolTip(QStringLiteral("Save as workspace · Ctrl+S"));
  connect(saveWorkspace_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly()) velmora::saveWorkspace(store_, std::nullopt);
  });

  // A saved workspace can be pinned to the sidebar instead; pins belong to
  // this desktop, so read-only libraries can be pinned too.
  pinWorkspace_ =
      ControlButton::toolbarIcon(QIcon(), QStringLiteral("Pin workspace"),
                                 QStringLiteral("Pin to this computer’s sidebar"), ControlEmphasis::quiet, this);
  pinWorkspace_->setObjectName(QStringLiteral("window-workspace-pin"));
  connect(pinWorkspace_, &ControlButton::clicked, this, [this] {
    if (const std::optional<Workspace> workspace = store_.workspace(); workspace && workspace->saved)
      toggleWorkspacePin(store_, workspace->id);
  });
}

void WindowToolbar::buildCanvasActions() {
  // Related writing waiting for the open canvas; a pop-up of the toolbar
  // closes before the suggestions are placed.
  suggestions_ = new WorkspaceSuggestionsControl(this);
  suggestions_->setWillReveal([] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });

  // The open canvas's own actions: a new thought in the workspace, and
  // existing writing brought in through the content picker.
  newThought_ = ControlButton::toolbarIcon(
      {}, QStringLiteral("New thought in workspace"),
      QStringLiteral("Create a thought in this workspace and open it in the editor"), ControlEmphasis::quiet, this);
  newThought_->setObjectName(QStringLiteral("window-workspace-new-thought"));
  connect(newThought_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.newThought) actions_.newThought();
  });
  addContent_ = ControlButton::toolbarIcon({}, QStringLiteral("Add to workspace"),
                                           QStringLiteral("Add existing thoughts or passages to this workspace"),
                                           ControlEmphasis::quiet, this);
  addContent_->setObjectName(QStringLiteral("window-workspace-add"));
  connect(addContent_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.addContent) actions_.addContent(addContent_, appearance_);
  });
}

bool WindowToolbar::eventFilter(QObject* watched, QEvent* event) {
  // What the page title and the thought's title paint, read as they paint:
  // the title's shown text and place, and whether the thought's title was
  // drawn as live (its window active) or as in an inactive window.
  if (event->type() == QEvent::Paint && (watched == title_ || watched == thoughtTitle_)) {
    QString said;
    if (watched == title_) {
      const QRect where(title_->mapTo(window(), QPoint(0, 0)), title_->size());
      said = QStringLiteral("toolbar title \"%1\" drawn at %2,%3 %4x%5 in the window")
                 .arg(title_->text())
                 .arg(where.x())
                 .arg(where.y())
                 .arg(where.width())
                 .arg(where.height());
    } else {
      // The button draws itself from its window's activation as it paints.
      said = QStringLiteral("toolbar thought title \"%1\" drawn %2")
                 .arg(thoughtTitle_->text(),
                      window()->isActiveWindow() ? QStringLiteral("live") : QStringLiteral("as inactive"));
    }
    QString& last = watched == title_ ? saidTitle_ : saidThoughtTitle_;
    if (said != last) {
      last = said;
      qCInfo(toolbarLog, "%s", qUtf8Printable(said));
    }
  }
  // Where the titles a person clicks are (the thought's, which renames it;
  // the workspace's, which opens its menu), said as they paint and again
  // when they move.
  if (event->type() == QEvent::Paint &&
      (watched == thoughtTitle_ || (workspaceTitle_ && watched == workspaceTitle_->button()))) {
    auto* button = static_cast<QWidget*>(watched);
    const QPoint centre = button->mapTo(window(), button->rect().center());
    const QString said =
        QStringLiteral("toolbar button %1 at %2,%3").arg(button->objectName()).arg(centre.x()).arg(centre.y());
    if (QString& last = saidPlaces_[button->objectName()]; said != last) {
      last = said;
      qCInfo(toolbarLog, "%s in the window", qUtf8Printable(said));
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WindowToolbar::setActions(ToolbarActions actions) {
  actions_ = std::move(actions);
  thoughtControls_->setExplore(actions_.explore);
  thoughtControls_->setOpenReference(actions_.openReference);
}

void WindowToolbar::setUpdates(AppUpdates* updates) {
  delete updateButton_;
  updateButton_ = nullptr;
  if (updates) {
    updateButton_ = new AppUpdateButton(*updates, true, appearance_, this);
    row_->addWidget(updateButton_);
  }
  refresh();
}

void WindowToolbar::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  const QColor symbols = symbolColor(appearance);
  sidebarButton_->setIcon(symbolIcon(QStringLiteral("sidebar.left"), secondaryLabelColor(appearance)));
  sidebarButton_->setAppearance(appearance);
  back_->setIcon(symbolIcon(QStringLiteral("chevron.left"), symbols));
  forward_->setIcon(symbolIcon(QStringLiteral("chevron.right"), symbols));
  newTask_->setIcon(symbolIcon(QStringLiteral("square.and.pencil"), symbols));
  newThought_->setIcon(symbolIcon(QStringLiteral("square.and.pencil"), symbols));
  addContent_->setIcon(symbolIcon(QStringLiteral("rectangle.stack.badge.plus"), symbols));
  return_->setIcon(symbolIcon(QStringLiteral("square.grid.2x2"), symbols));
  for (ControlButton* button : {back_, forward_, newTask_, return_, newThought_, addContent_})
    button->setAppearance(appearance);
  suggestions_->setAppearance(appearance);
  thoughtControls_->setAppearance(appearance);
  return_->setTint(secondaryColor(appearance));
  QPalette secondary = connections_->palette();
  secondary.setColor(QPalette::WindowText, secondaryColor(appearance));
  connections_->setPalette(secondary);
  refresh();
}

void WindowToolbar::refresh() {
  const bool shown = store_.interface().showLibrary;
  sidebarButton_->setToolTip(sidebarButtonToolTip(shown));
  sidebarButton_->setAccessibleName(sidebarButtonLabel(shown));

  // The row starts 24 px in while the sidebar shows and 144 px in while it
  // is hidden (room for the sidebar button at the window's start).
  row_->setContentsMargins(shown ? 24 : 144, 0, 7, 0);

  refreshNavigation();
  const ToolbarTitle choice = chooseToolbarTitle(pageFlags(store_));
  title_->setVisible(choice.area == TitleArea::pageTitle);
  title_->setFullText(choice.area == TitleArea::pageTitle ? choice.title : QString());
  newTask_->setVisible(choice.newTaskButton);
  newTask_->setEnabled(!store_.readOnly());
  refreshContentRow(choice.area);
  // The button keeps itself hidden while nothing is offered.
  if (updateButton_) updateButton_->setPresent(!shown);
}

void WindowToolbar::refreshNavigation() {
  const bool back = navigation_ && canGoBack(store_, *navigation_);
  const bool forward = navigation_ && canGoForward(store_, *navigation_);
  navigationGroup_->setVisible(back || forward);
  navigationGroup_->setEnabled(!store_.interface().showSearch);
  back_->setEnabled(back);
  forward_->setEnabled(forward);
}

void WindowToolbar::refreshContentRow(TitleArea area) {
  const AppSession& session = store_.archive().session;
  const std::optional<Workspace> workspace = store_.workspace();
  const bool contentRow = area == TitleArea::contentRow;
  const bool returnShown = contentRow && workspace && !session.onCanvas;
  return_->setVisible(returnShown);
  if (returnShown) {
    return_->setText(workspace->title);
    return_->setAccessibleName(workspace->title);
    return_->setFixedSize(return_->sizeHint());
  }
  connections_->setVisible(contentRow && session.onCanvas && !workspace);
  const bool thoughtShown = contentRow && !session.onCanvas && session.focused && !store_.interface().showTrash;
  thoughtControls_->setContent(thoughtShown ? session.focused : std::nullopt);

  // A thought's title is its button; other content shows its name.
  const Collection& library = store_.archive().collection;
  const Thought* holder =
      contentRow && !session.onCanvas && session.focused ? source(library, *session.focused) : nullptr;
  titledThoughtID_ = holder ? holder->id : QString();
  thoughtTitle_->setVisible(holder != nullptr);
  if (holder) {
    // The button names a thought only by its title; one not yet titled reads
    // "Untitled thought" (the sidebar goes by its writing meanwhile).
    const QString name =
        generatedTitle(library, ContentRef::thought(holder->id)).value_or(QStringLiteral("Untitled thought"));
    thoughtTitle_->setText(thoughtTitle_->fontMetrics().elidedText(name, Qt::ElideRight, kThoughtTitleWidth));
    thoughtTitle_->setToolTip(plainToolTip(name + QStringLiteral(" · Rename thought")));
    thoughtTitle_->setAccessibleName(QStringLiteral("Rename thought: ") + name);
    thoughtTitle_->setEnabled(!store_.readOnly());
    thoughtTitle_->setFixedSize(thoughtTitle_->sizeHint());
  }
  QString title;
  if (area == TitleArea::workspaceToolbar && workspace)
    title = workspace->title;
  else if (contentRow && !session.onCanvas && session.focused && !holder)
    title = displayName(library, *session.focused);
  contentTitle_->setFullText(title);
  // In the content row a spacer follows the title even when there is none.
  contentTitle_->setVisible(area != TitleArea::pageTitle);
  const bool canvasActions = area == TitleArea::workspaceToolbar && workspace;
  workspaceSummary_->setFullText(
      canvasActions ? CanvasCardPresentation::workspaceSummary(*workspace, store_.archive().collection) : QString());
  // On a canvas the title is the workspace's menu, and the summary follows
  // it and takes the free space.
  workspaceTitle_->setVisible(canvasActions);
  if (canvasActions) {
    workspaceTitle_->setActions({actions_.startWorkspace, actions_.trashWorkspace, actions_.focusCanvas});
    workspaceTitle_->refresh();
    contentTitle_->setVisible(false);
  }
  workspaceSummary_->setVisible(canvasActions);
  row_->setStretchFactor(contentTitle_, canvasActions ? 0 : 1);
  row_->setStretchFactor(workspaceSummary_, canvasActions ? 1 : 0);
  saveWorkspace_->setVisible(canvasActions && !workspace->saved);
  saveWorkspace_->setEnabled(!store_.readOnly());
  pinWorkspace_->setVisible(canvasActions && workspace->saved);
  if (canvasActions && workspace->saved) {
    const std::vector<QString>& pins = store_.interface().pinnedWorkspaceIDs;
    const bool pinned = std::ranges::find(pins, workspace->id) != pins.end();
    pinWorkspace_->setIcon(
        symbolIcon(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"), symbolColor(appearance_)));
    pinWorkspace_->setAccessibleName(pinned ? QStringLiteral("Unpin workspace") : QStringLiteral("Pin workspace"));
    pinWorkspace_->setAccessibleDescription(pinned ? QStringLiteral("Pinned") : QStringLiteral("Not pinned"));
    pinWorkspace_->setToolTip(pinned ? QStringLiteral("Unpin from this computer’s sidebar")
                                     : QStringLiteral("Pin to this computer’s sidebar"));
    pinWorkspace_->setSelected(pinned);
  }
  // The control shows itself only while suggestions wait.
  suggestions_->setDiscovery(canvasActions ? discovery_ : nullptr);
  suggestions_->setEnabled(!store_.readOnly());
  newThought_->setVisible(canvasActions);
  newThought_->setEnabled(!store_.readOnly());
  addContent_->setVisible(canvasActions);
  addContent_->setEnabled(!store_.readOnly());
  addContent_->setSelected(canvasActions && actions_.addContentShown && actions_.addContentShown());
}

} // namespace velmora
