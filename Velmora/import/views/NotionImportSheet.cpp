/*
 * Shows a Notion import as one fixed-size dialog whose middle part switches between introduction,
 * reading, review and completion. The import's state lives in the controller; the sheet keeps only
 * what it last showed or logged and whether it has closed. User actions go to the controller,
 * whose change signal, like the store's, runs follow(), which sets the page, texts and buttons
 * afresh. An import goes from choosing an export to a plan, then to a commit and its result. Each
 * way of closing ends in close(), which does nothing while a commit runs and otherwise discards
 * the staging batch.
 */
#include "Velmora/import/views/NotionImportSheet.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/NotionImportReviewText.h"
#include "Velmora/import/views/NotionImportReview.h"
#include "Velmora/import/views/NotionImportSymbols.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"
#include "core/import/NotionImportBatch.h"
#include "core/import/NotionImportReport.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Warnings and above are on by default, so the info lines logged below appear only when a logging
// rule such as velmora.import.info=true turns them on.
Q_LOGGING_CATEGORY(importSheetLog, "velmora.import", QtWarningMsg)

QFrame* sheetDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// One export step: the number in a faint circle, the title and its detail.
QWidget* instruction(const QString& number, const QString& title, const QString& detail, Appearance appearance,
                     QWidget* parent) {
  // Everything is parented to the step, so deleting the step frees the whole row. The text column
  // gets all the stretch, which leaves the number at its fixed width and lets the detail wrap in
  // what remains.
  auto* step = new QWidget(parent);
  auto* row = new QHBoxLayout(step);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  QLabel* badge = importText(number, 12, importInk(appearance), step);
  badge->setWordWrap(false);
  badge->setAlignment(Qt::AlignCenter);
  // The radius of 13 in the style sheet below is half of this side of 26, which makes the square a
  // circle. Change both together.
  badge->setFixedSize(26, 26);
  const QColor ink = importInk(appearance);
  // The fill is the ink colour at 5% opacity, so it follows the appearance: black ink, for
  // example, gives rgba(0, 0, 0, 0.05).
  badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 0.05); border-radius: 13px;")
                           .arg(ink.red())
                           .arg(ink.green())
                           .arg(ink.blue()));
  row->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  QLabel* heading = importText(title, 14, importInk(appearance), step);
  QFont medium = heading->font();
  medium.setWeight(QFont::Medium);
  heading->setFont(medium);
  texts->addWidget(heading);
  texts->addWidget(importText(detail, 12, importInk(appearance, 0.55), step));
  row->addLayout(texts, 1);
  return step;
}

} // namespace

// Needs services with both disk and work set, as NotionImportServices::available() tells, because
// both pointers are dereferenced here without a check. The store is kept by reference and must
// outlive the sheet.
NotionImportSheet::NotionImportSheet(AppStore& store, NotionImportServices services, Appearance appearance,
                                     QWidget* parent)
    : QDialog(parent), store_(store), services_(std::move(services)), appearance_(appearance) {
  setObjectName(QStringLiteral("notion-import-sheet"));
  setWindowTitle(QStringLiteral("Import from Notion"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(680, 650);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, paletteColor(PaletteColor::paper, appearance));
  setPalette(background);

  // The picker comes before the controller, which is built on a reference to it. A shell that sets
  // no picker gets the file dialog, parented to this sheet.
  picker_ = services_.picker ? services_.picker(this) : fileDialogExportPicker(this);
  controller_ = std::make_unique<NotionImportController>(
      NotionImportControllerSetup{*picker_, *services_.disk, *services_.work, services_.stagingBase});

  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(28, 28, 28, 28);
  whole->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(7);
  // Title and subtitle start empty, as do the reading, error and completion texts; follow() fills
  // them at the end of the constructor.
  title_ = importText(QString(), 22, importInk(appearance), this);
  QFont semibold = title_->font();
  semibold.setWeight(QFont::DemiBold);
  title_->setFont(semibold);
  subtitle_ = importText(QString(), 13, importInk(appearance, 0.55), this);
  headings->addWidget(title_);
  headings->addWidget(subtitle_);
  header->addLayout(headings, 1);
  closeButton_ = ControlButton::quiet(importSymbol(ImportSymbol::xmark, importInk(appearance, 0.55)),
                                      QStringLiteral("Close import"), this);
  connect(closeButton_, &ControlButton::clicked, this, &NotionImportSheet::close);
  header->addWidget(closeButton_, 0, Qt::AlignTop);
  whole->addLayout(header);
  whole->addSpacing(24);

  phases_ = new QStackedWidget(this);
  introduction_ = makeIntroduction();
  reading_ = makeReading();
  review_ = new NotionImportReview(*controller_, store_, appearance, this);
  completion_ = makeCompletion();
  // follow() picks a page by its widget and not by its index, so the order of these four calls
  // carries no meaning.
  phases_->addWidget(introduction_);
  phases_->addWidget(reading_);
  phases_->addWidget(review_);
  phases_->addWidget(completion_);
  whole->addWidget(phases_, 1);

  // The error line stands outside the stacked pages, so a message can show under whichever page is
  // current. Hidden, it takes no room in the layout.
  errorLine_ = new QWidget(this);
  auto* errorRow = new QHBoxLayout(errorLine_);
  errorRow->setContentsMargins(0, 12, 0, 0);
  auto* errorSymbol = new QLabel(errorLine_);
  errorSymbol->setPixmap(importSymbol(ImportSymbol::exclamationCircle, importInk(appearance), 12).pixmap(12, 12));
  errorText_ = importText(QString(), 12, importInk(appearance), errorLine_);
  errorText_->setObjectName(QStringLiteral("notion-import-error"));
  errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
  errorRow->addWidget(errorText_, 1);
  whole->addWidget(errorLine_);
  whole->addSpacing(20);
  whole->addWidget(sheetDivider(this));
  whole->addSpacing(16);

  footer_ = new QWidget(this);
  auto* footer = new QHBoxLayout(footer_);
  footer->setContentsMargins(0, 0, 0, 0);
  left_ = makeSettingsActionButton(QStringLiteral("Cancel"), ControlEmphasis::secondary, false, appearance, footer_);
  right_ = ControlButton::toolbarAction(QString(), ControlEmphasis::primary, false, footer_);
  right_->setObjectName(QStringLiteral("notion-import-primary"));
  connect(left_, &ControlButton::clicked, this, &NotionImportSheet::leftAction);
  connect(right_, &ControlButton::clicked, this, &NotionImportSheet::rightAction);
  footer->addWidget(left_);
  footer->addStretch(1);
  footer->addWidget(right_);
  whole->addWidget(footer_);

  // Connected only after every widget exists, since follow() touches the pages, the error line and
  // the footer without null checks.
  connect(controller_.get(), &NotionImportController::changed, this, &NotionImportSheet::follow);
  // A library change moves the "Already imported" marks and the import count.
  connect(&store_, &AppStore::libraryChanged, this, &NotionImportSheet::follow);
  connect(&store_, &AppStore::readOnlyChanged, this, &NotionImportSheet::follow);
  // The first fill. Without it the sheet would open with empty headings and an untitled primary
  // button until the controller or the store next signalled.
  follow();
}

NotionImportSheet::~NotionImportSheet() {
  // However the sheet goes, the staging batch goes with it (ignored while
  // committing: the commit moves it).
  controller_->discard();
}

QWidget* NotionImportSheet::makeIntroduction() {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so the long labels wrap there; the horizontal bar
  // can then stay off.
  scroll->setWidgetResizable(true);
  // The bar shows when the sheet is too short for the introduction; with
  // nothing to scroll there is no empty bar beside the words.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent, because setWidget() below takes ownership of it.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);
  column->addWidget(instruction(QStringLiteral("1"), QStringLiteral("Export your workspace"),
                                QStringLiteral("In Notion, open Settings → General → Export workspace content."),
                                appearance_, content));
  column->addWidget(instruction(QStringLiteral("2"), QStringLiteral("Choose HTML and Everything"),
                                QStringLiteral("Include subpages and files. Use Default view for databases. Include "
                                               "comments if you want to keep them."),
                                appearance_, content));
  column->addWidget(instruction(QStringLiteral("3"), QStringLiteral("Choose the downloaded ZIP"),
                                QStringLiteral("Velmora checks the export and lets you review pages before importing. "
                                               "Markdown & CSV exports also work."),
                                appearance_, content));
  column->addWidget(sheetDivider(content));
  const QColor secondary = importInk(appearance_, 0.55);
  column->addWidget(importText(QStringLiteral("Notion exports the pages you can access. Repeat this for each workspace "
                                              "you want to bring over."),
                               12, secondary, content));
  column->addWidget(importText(QStringLiteral("Pages become thoughts; nesting and page links become connections. "
                                              "Database data becomes simple tables. Files and the original export are "
                                              "kept on this computer; they don’t sync between computers."),
                               12, secondary, content));
  auto* link = new QLabel(content);
  link->setTextFormat(Qt::RichText);
  link->setText(QStringLiteral("<a href=\"%1\">How to export from Notion ↗</a>").arg(kHelpAddress));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // QLabel does not open links by itself unless told to; it emits linkActivated for a click or a
  // key press, and the address goes to the desktop's default handler from here.
  connect(link, &QLabel::linkActivated, this, [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
  column->addWidget(link);
  column->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

QWidget* NotionImportSheet::makeReading() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setSpacing(16);
  column->addStretch(1);
  auto* indicator = new QProgressBar(page);
  // Equal minimum and maximum make the bar a busy indicator, as no total is given for the reading.
  indicator->setRange(0, 0);
  indicator->setTextVisible(false);
  indicator->setFixedWidth(200);
  column->addWidget(indicator, 0, Qt::AlignHCenter);
  readingText_ = importText(QString(), 13, importInk(appearance_, 0.55), page);
  readingText_->setAlignment(Qt::AlignCenter);
  column->addWidget(readingText_);
  // The sheet hands the store to the controller only in commit(), which rightAction() calls once
  // there is a plan.
  QLabel* unchanged = importText(QStringLiteral("Your library hasn’t changed."), 12, importInk(appearance_, 0.3), page);
  unchanged->setAlignment(Qt::AlignCenter);
  column->addWidget(unchanged);
  column->addStretch(1);
  return page;
}

// Builds the page once with empty labels. The counts come from the result, so follow() writes the
// headline, the skipped line and the closing text when there is one.
QWidget* NotionImportSheet::makeCompletion() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);
  const QColor secondary = importInk(appearance_, 0.55);
  auto* headline = new QHBoxLayout;
  auto* check = new QLabel(page);
  check->setPixmap(importSymbol(ImportSymbol::checkmarkCircle, importInk(appearance_), 20).pixmap(20, 20));
  headline_ = importText(QString(), 20, importInk(appearance_), page);
  QFont medium = headline_->font();
  medium.setWeight(QFont::Medium);
  headline_->setFont(medium);
  headline->addWidget(check);
  headline->addWidget(headline_, 1);
  column->addLayout(headline);
  skipped_ = importText(QString(), 13, secondary, page);
  completionText_ = importText(QString(), 13, secondary, page);
  column->addWidget(skipped_);
  column->addWidget(completionText_);
  column->addWidget(importText(QStringLiteral("Original files are kept on this computer. The import report lists any "
                                              "format changes or files that couldn’t be converted."),
                               13, secondary, page));
  auto* buttons = new QHBoxLayout;
  showOriginals_ =
      makeSettingsActionButton(QStringLiteral("Show originals"), ControlEmphasis::secondary, false, appearance_, page);
  showReport_ = makeSettingsActionButton(QStringLiteral("Show import report"), ControlEmphasis::secondary, false,
                                         appearance_, page);
  connect(showOriginals_, &ControlButton::clicked, this, &NotionImportSheet::showOriginals);
  connect(showReport_, &ControlButton::clicked, this, &NotionImportSheet::showReport);
  buttons->addWidget(showOriginals_);
  buttons->addWidget(showReport_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return page;
}

// Safe to run at any time and any number of times: it derives everything from the controller and
// the store and remembers only the last plan id and heading. The order of the tests matters. A
// result wins over progress, progress over the plan, because a plan can still be held after the
// commit, when keptBatch() needs its id.
void NotionImportSheet::follow() {
  const NotionImportController& c = *controller_;
  const NotionImportPlan* plan = c.plan();
  const std::optional<NotionImportResult>& result = c.result();

  // A new plan, or none: the review starts afresh.
  const QString planID = plan ? plan->id : QString();
  // No plan counts as an empty id, so losing a plan resets the review just as a new one does,
  // while repeated calls without a plan do nothing here. Either branch must come before the
  // footer, which reads the review's newCount().
  if (planID != shownPlan_) {
    shownPlan_ = planID;
    review_->resetForPlan();
  } else if (plan) {
    // Same plan, but the library may have changed: this renews the marks without clearing the
    // user's filter.
    review_->refresh();
  }

  if (result)
    phases_->setCurrentWidget(completion_);
  else if (c.progress())
    phases_->setCurrentWidget(reading_);
  else if (!plan)
    phases_->setCurrentWidget(introduction_);
  else
    phases_->setCurrentWidget(review_);

  // The wording depends on whether anything was imported. With 0 imported and 5 skipped, the title
  // is "Originals are available" and the completion page adds "5 already imported · existing
  // writing kept."
  if (!result)
    title_->setText(QStringLiteral("Import from Notion"));
  else
    title_->setText(result->imported != 0 ? QStringLiteral("Your writing is here")
                                          : QStringLiteral("Originals are available"));
  if (result)
    subtitle_->setText(result->imported != 0 ? QStringLiteral("Your Notion pages are now thoughts in Velmora.")
                                             : QStringLiteral("Your existing thoughts are unchanged."));
  else if (!plan)
    subtitle_->setText(QStringLiteral("Bring your pages, writing and connections into Velmora."));
  else
    subtitle_->setText(QStringLiteral("Review what will be added. Your existing writing stays as it is."));
  // What the heading says, once per change (for the end-to-end tests).
  const QString heading = title_->text() + QStringLiteral(" · ") + subtitle_->text();
  // follow() runs on every library change, so without this comparison the same heading would be
  // logged over and over.
  if (heading != shownHeading_) {
    shownHeading_ = heading;
    qCInfo(importSheetLog).noquote() << QStringLiteral("import sheet: ") + heading;
  }
  closeButton_->setToolTip(c.progress() ? QStringLiteral("Cancel import") : QStringLiteral("Close import"));
  closeButton_->setAccessibleName(closeButton_->toolTip());

  readingText_->setText(c.progress().value_or(QString()));
  if (result) {
    headline_->setText(importReview::completionHeadline(result->imported));
    // Hidden when nothing was skipped, so the page never says "0 already imported".
    skipped_->setVisible(result->skipped >= 1);
    skipped_->setText(QString::number(result->skipped) + QStringLiteral(" already imported · existing writing kept."));
    completionText_->setText(
        result->imported >= 1
            ? QStringLiteral("A “From Notion” workspace gathers up to 24 starting pages. Find every imported page "
                             "through search or its connections.")
            : QStringLiteral("The originals are now available on this computer. Your imported writing was already in "
                             "your library."));
  }

  // The error is independent of the phase. When it is cleared, the text and the accessible name
  // are emptied too, not just hidden.
  errorLine_->setVisible(c.error().has_value());
  errorText_->setText(c.error().value_or(QString()));
  errorText_->setAccessibleName(errorText_->text());

  // The footer.
  setSettingsButtonTitle(left_, result ? QStringLiteral("Done") : QStringLiteral("Cancel"));
  // Shown and enabled are the defaults, and each case below changes only what differs. The button
  // is hidden while an export is being read and after an import that gave no workspace; it is
  // visible but disabled during the commit.
  bool rightShown = true;
  bool rightEnabled = true;
  if (result) {
    rightShown = result->workspaceID.has_value();
    right_->setText(QStringLiteral("Open workspace"));
  } else if (!plan) {
    rightShown = !c.progress();
    right_->setText(QStringLiteral("Choose export…"));
  } else if (c.committing()) {
    right_->setText(QStringLiteral("Importing…"));
    rightEnabled = false;
  } else {
    right_->setText(importReview::importTitle(review_->newCount()));
    // The title counts new pages, but the selection decides whether the button works, so it stays
    // enabled with a new count of 0 as long as something is selected. A read-only library disables
    // it and leaves the review usable.
    rightEnabled = !c.selected().isEmpty() && !store_.readOnly();
  }
  right_->setVisible(rightShown);
  right_->setEnabled(rightEnabled);
  // Made with no text: the button takes the size of the text it now shows.
  right_->setFixedSize(right_->sizeHint());

  // While committing nothing can be pressed and the sheet can't be closed.
  phases_->setEnabled(!c.committing());
  footer_->setEnabled(!c.committing());
  // The close button sits in the header, outside both the pages and the footer, so it has to be
  // disabled on its own.
  closeButton_->setEnabled(!c.committing());
  // Put off a turn so that the changes made above have settled before the position is read.
  // Several calls in one turn do no harm, as repeated lines are dropped.
  onNextTurn(this, [this] { sayWhereTheButtonIs(); });
}

void NotionImportSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The call queued by the constructor's follow() can find the sheet still hidden and say nothing,
  // so showing the sheet asks again.
  onNextTurn(this, [this] { sayWhereTheButtonIs(); });
}

// Logs the primary button's text and screen position, but only while it can be pressed, so a
// logged line always names a button that was ready at that moment.
void NotionImportSheet::sayWhereTheButtonIs() {
  if (!importSheetLog().isInfoEnabled() || !isVisible() || !right_->isVisible() || !right_->isEnabled() ||
      !footer_->isEnabled())
    return;
  // Where it shows now, not where the next layout pass will put it.
  footer_->layout()->activate();
  const QPoint at = right_->mapToGlobal(right_->rect().center());
  const QString said =
      QStringLiteral("import sheet button \"%1\" at %2,%3").arg(right_->text()).arg(at.x()).arg(at.y());
  // A line is logged again when the text, the position or both have changed since the last one.
  if (said == saidButton_) return;
  saidButton_ = said;
  qCInfo(importSheetLog).noquote() << said;
}

void NotionImportSheet::leftAction() {
  if (controller_->progress()) {
    // Reading: stop it and stay on the introduction.
    controller_->discard();
    // Returning here is what keeps the sheet open: Cancel ends the reading first, and a second
    // press, with nothing being read, closes the sheet. After an import the same button reads
    // "Done" and also closes.
    return;
  }
  close();
}

void NotionImportSheet::rightAction() {
  const NotionImportController& c = *controller_;
  if (const auto& result = c.result()) {
    if (!result->workspaceID) return;
    // Copied before close(), because the result belongs to the controller and close() calls
    // discard() on it.
    const QString workspace = *result->workspaceID;
    // Leaving the settings screen deletes it and this sheet with it: what
    // runs after comes from copies.
    const auto openWorkspace = services_.openWorkspace;
    // Binds to the store itself and not to the member, so it stays valid after the sheet is
    // deleted.
    AppStore& store = store_;
    close();
    // From here on the sheet may no longer exist, so nothing below may use a member. The settings
    // are hidden before the workspace opens.
    store.updateInterface([](InterfaceState& ui) { ui.showSettings = false; });
    if (openWorkspace) openWorkspace(workspace);
    return;
  }
  if (!c.plan()) {
    if (!c.progress()) controller_->choose();
    return;
  }
  // That pages are chosen, the library is writable and no commit is running is ensured by the
  // button's enabled state from follow(), not checked here. Another caller would have to check it
  // first.
  controller_->commit(store_);
}

void NotionImportSheet::close() {
  if (controller_->committing() || closed_) return;
  // Set before the calls below, since ending the dialog can send a close event and closeEvent()
  // calls close() again; that second call then returns at once. The flag is not cleared, so a
  // sheet serves for one showing.
  closed_ = true;
  controller_->discard();
  // Calls the base class by name. The overridden reject() would lead back here, return at the
  // closed_ test and leave the dialog open.
  QDialog::reject();
}

// QDialog calls this for Escape, so that key follows the same rules as the close button and is
// ignored during a commit.
void NotionImportSheet::reject() {
  close();
}

void NotionImportSheet::closeEvent(QCloseEvent* event) {
  if (controller_->committing()) {
    // close() would merely return during a commit; the event must also be ignored, or the window
    // would go away while the commit runs.
    event->ignore();
    return;
  }
  close();
  event->accept();
}

void NotionImportSheet::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    // Return belongs to the page filter while it has the keyboard.
    const bool reviewing = phases_->currentWidget() == review_;
    // During a commit the disabled footer makes the button count as disabled too, so Return does
    // nothing then.
    if (!(reviewing && review_->filterFocused()) && right_->isVisible() && right_->isEnabled()) right_->click();
    // Accepted even when nothing was pressed, so that QDialog does not go on to click a default
    // button of its own choice.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The path is the folder for kept batches beside the library file, joined with the plan's id. It
// is empty without a plan, which callers must test; whether the folder exists is not checked.
QString NotionImportSheet::keptBatch() const {
  const NotionImportPlan* plan = controller_->plan();
  if (!plan) return {};
  return QDir(keptBatches::folderBeside(store_.file())).filePath(plan->id);
}

void NotionImportSheet::showOriginals() {
  const QString batch = keptBatch();
  if (batch.isEmpty() || !services_.reveal) return;
  const QString archive = QDir(batch).filePath(NotionImporter::kOriginalArchiveName);
  // Selects the original archive when the batch has one and otherwise shows the batch folder
  // itself.
  services_.reveal(QFileInfo::exists(archive) ? archive : batch);
}

// Needs a plan for the batch path and a reveal service, as showOriginals() does; without either,
// the press does nothing.
void NotionImportSheet::showReport() {
  const QString batch = keptBatch();
  if (batch.isEmpty() || !services_.reveal) return;
  services_.reveal(QDir(batch).filePath(kImportReportName));
}

} // namespace velmora
