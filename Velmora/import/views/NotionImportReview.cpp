/*
 * Shows a prepared plan as a filterable list of pages to choose from, with counts, a collapsible
 * list of issues and a note on connections. The controller owns the plan and the selection; the
 * model borrows the plan and caches folded search texts, library marks and the plan positions of
 * the rows that pass the filter. Row clicks and the select buttons hand a new selection to the
 * controller, and refresh reads the current state back into the model and labels. After the plan
 * is replaced, a refresh must come before rows are read again, because the model's pointer still
 * names the old plan.
 */
#include "Velmora/import/views/NotionImportReview.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/NotionImportReviewText.h"
#include "Velmora/import/views/NotionImportSymbols.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreSeams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace velmora {

QColor importInk(Appearance appearance, double opacity) {
  QColor ink = appearance == Appearance::dark ? QColor(255, 255, 255) : QColor(29, 29, 31);
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

namespace {

const QString kAlreadyImported = QStringLiteral("Already imported");
const QString kAlreadyImportedHelp = QStringLiteral("Your existing version is kept, including any edits or removal.");

// User data in a tooltip: escaped, so a title or path is never read as markup.
QString plainTooltip(const QString& text) {
  // The pre style keeps a long path on one line and preserves runs of spaces, which rich text
  // would otherwise wrap and collapse.
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// Shared by paint and helpEvent, so the area that answers a hover is the one the mark is drawn in.
// With a row whose right edge is 399 and a text 80 wide, the mark starts at 309.
QRect alreadyImportedRect(const QStyleOptionViewItem& option) {
  QFont small = option.font;
  small.setPixelSize(10);
  const int width = QFontMetrics(small).horizontalAdvance(kAlreadyImported);
  return QRect(option.rect.right() - 10 - width, option.rect.top() + 9, width, 16);
}

} // namespace

// ---- model ----

NotionImportPageModel::NotionImportPageModel(NotionImportController& controller, AppStore& store, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), store_(store) {}

void NotionImportPageModel::refresh() {
  const NotionImportPlan* plan = controller_.plan();
  const QString id = plan ? plan->id : QString();
  // The id is compared as well as the address, since a new plan may be allocated where a freed one
  // was.
  const bool newPlan = plan != plan_ || id != planID_;
  if (newPlan) {
    plan_ = plan;
    planID_ = id;
    thoughtIDs_.clear();
    folded_.clear();
    if (plan_) {
      // Thought ids and folded texts depend only on the plan, so they are computed once here and
      // reused by each later filter pass and library check.
      thoughtIDs_.reserve(plan_->pages.size());
      folded_.reserve(plan_->pages.size());
      for (const NotionImportPage& page : plan_->pages) {
        thoughtIDs_.push_back(page.thoughtID());
        folded_.push_back(importReview::folded(page));
      }
    }
    // The marks still belong to the previous plan. Dropping the remembered revision makes the
    // comparison below ask for new ones even when the library has not changed.
    markedRevision_ = -1;
  }
  const std::int64_t revision = store_.revisions().collection;
  // A refresh caused by a selection or filter change finds the same revision and skips the pass
  // over the library.
  const bool remark = plan_ && revision != markedRevision_;
  if (remark) {
    imported_ = importReview::alreadyImported(*plan_, thoughtIDs_, store_.archive().collection);
    markedRevision_ = revision;
  } else if (!plan_) {
    imported_.clear();
  }
  // Only a new plan changes which rows exist here, so only then is the model reset. Selection and
  // marks leave the rows in place, and a plain data change lets the view keep its scroll position.
  if (newPlan) {
    beginResetModel();
    filterPages();
    endResetModel();
  } else if (!visible_.empty()) {
    // Selection or marks: the rows in view repaint.
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole, importedRole});
  }
}

void NotionImportPageModel::setFilter(const QString& filter) {
  if (filter == filter_) return;
  beginResetModel();
  filter_ = filter;
  filterPages();
  endResetModel();
}

// Fills visible_, which maps a view row to a position in the plan. If only pages 0 and 2 contain
// the filter, visible_ is {0, 2} and row 1 stands for page 2. Callers wrap this in a model reset
// because the row count may change.
void NotionImportPageModel::filterPages() {
  visible_.clear();
  if (!plan_) return;
  visible_.reserve(plan_->pages.size());
  const QString folded = filter_.toCaseFolded();
  for (std::size_t i = 0; i < folded_.size(); ++i)
    if (importReview::matchesFolded(folded_[i], folded)) visible_.push_back(static_cast<int>(i));
}

qsizetype NotionImportPageModel::newCount() const {
  // Before the first refresh with a plan the marks are empty; the size check then gives 0 instead
  // of letting the count read past their end.
  if (!plan_ || imported_.size() != plan_->pages.size()) return 0;
  return importReview::newCount(*plan_, imported_, controller_.selected());
}

void NotionImportPageModel::toggle(const QModelIndex& index) {
  if (!index.isValid() || !plan_) return;
  const QString& id = plan_->pages[static_cast<std::size_t>(visible_[index.row()])].id;
  QSet<QString> selected = controller_.selected();
  // remove returns false when the id was not in the set, which is the case where the page has to
  // be added.
  if (!selected.remove(id)) selected.insert(id);
  controller_.setSelected(std::move(selected));
}

int NotionImportPageModel::rowCount(const QModelIndex& parent) const {
  // A flat list: Qt asks for the children of a row by passing it as parent, and the answer must be
  // 0.
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

QVariant NotionImportPageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !plan_ || index.row() >= rowCount()) return {};
  const int pageIndex = visible_[static_cast<std::size_t>(index.row())];
  const NotionImportPage& page = plan_->pages[static_cast<std::size_t>(pageIndex)];
  switch (role) {
  case Qt::DisplayRole: return page.title;
  case folderRole: return importReview::folderLabel(page.path);
  case pathRole: return page.path;
  case databaseRole: return page.isDatabase;
  case importedRole: return isImported(pageIndex);
  case Qt::CheckStateRole: return controller_.selected().contains(page.id) ? Qt::Checked : Qt::Unchecked;
  case Qt::ToolTipRole: return plainTooltip(page.path);
  case Qt::AccessibleTextRole: return QStringLiteral("Import ") + page.title;
  case Qt::AccessibleDescriptionRole:
    return isImported(pageIndex) ? QStringLiteral("Already imported. Your existing writing is kept.") : QString();
  default: return {};
  }
}

// Turns Qt's "set to this state" into the model's toggle. Checking a page that is already chosen
// must not flip it, so toggle runs only when the wanted state differs; the call reports success
// either way.
bool NotionImportPageModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid()) return false;
  const bool on = value.toInt() == Qt::Checked;
  if (on != (data(index, Qt::CheckStateRole).toInt() == Qt::Checked)) toggle(index);
  return true;
}

Qt::ItemFlags NotionImportPageModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
}

// ---- row delegate ----

NotionImportRowDelegate::NotionImportRowDelegate(Appearance appearance, QObject* parent)
    : QStyledItemDelegate(parent), appearance_(appearance) {}

QSize NotionImportRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

// Draws from left to right, with x as the next free position, and takes the width of the mark off
// the right before the texts are measured. All painter changes lie between save and restore, so
// they don't leak into the next row.
void NotionImportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  painter->save();
  const QRect row = option.rect.adjusted(10, 9, -10, -9);
  const QColor secondary = importInk(appearance_, 0.55);

  // The checkbox, then the symbol.
  QStyleOptionButton box;
  box.state = QStyle::State_Enabled |
              (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  // The view's own style and metrics are used when there is a view, so the box matches the other
  // controls; the application style is the fallback.
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const int boxSize = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
  box.rect = QRect(row.left(), row.top() + 2, boxSize, boxSize);
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
  // For a row starting at 0 with a 16 pixel box, the symbol begins at 10 + 16 + 8 = 34 and the
  // texts at 34 + 18 + 10 = 62.
  int x = row.left() + boxSize + 8;
  const ImportSymbol symbol =
      index.data(NotionImportPageModel::databaseRole).toBool() ? ImportSymbol::tableCells : ImportSymbol::docText;
  importSymbol(symbol, secondary).paint(painter, QRect(x, row.top() + 1, 18, 18));
  x += 18 + 10;

  const bool imported = index.data(NotionImportPageModel::importedRole).toBool();
  int right = row.right();
  QFont small = option.font;
  small.setPixelSize(10);
  if (imported) {
    const QRect mark = alreadyImportedRect(option);
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(mark, Qt::AlignRight | Qt::AlignTop, kAlreadyImported);
    // Both text lines end 4 pixels before the mark: with the mark at 309 they stop at 305, and
    // longer texts are elided instead of running under it.
    right = mark.left() - 4;
  }
  // In a very narrow row the mark can lie left of x; the width is then held at 0 rather than going
  // negative.
  const int textWidth = std::max(0, right - x);
  QFont title = option.font;
  title.setPixelSize(12);
  title.setWeight(QFont::Medium);
  painter->setFont(title);
  painter->setPen(importInk(appearance_));
  const QFontMetrics titleMetrics(title);
  painter->drawText(QRect(x, row.top(), textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                    titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
  painter->setFont(small);
  painter->setPen(secondary);
  const QFontMetrics smallMetrics(small);
  // The folder line is elided in the middle, so the outermost and the innermost folder both stay
  // readable. Its top follows the height of the title's font.
  painter->drawText(
      QRect(x, row.top() + titleMetrics.height() + 3, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
      smallMetrics.elidedText(index.data(NotionImportPageModel::folderRole).toString(), Qt::ElideMiddle, textWidth));

  // The divider, indented past the checkbox.
  painter->setPen(importInk(appearance_, 0.08));
  painter->drawLine(option.rect.left() + 38, option.rect.bottom(), option.rect.right(), option.rect.bottom());
  painter->restore();
}

bool NotionImportRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                          const QModelIndex& index) {
  // The whole row answers a click, not only the checkbox.
  auto* pages = qobject_cast<NotionImportPageModel*>(model);
  if (!pages) return false;
  // Acts on release and returns without calling the base class. Rows are user-checkable, so the
  // base handling of a click on the checkbox would flip the page a second time.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    pages->toggle(index);
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Select) {
      pages->toggle(index);
      return true;
    }
  }
  return false;
}

bool NotionImportRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
  // Only the mark of an imported page gets the explanation. Elsewhere in the row the base class
  // shows the tooltip role, which is the page's path.
  if (event->type() == QEvent::ToolTip && index.data(NotionImportPageModel::importedRole).toBool() &&
      alreadyImportedRect(option).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), plainTooltip(kAlreadyImportedHelp), view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- review ----

NotionImportReview::NotionImportReview(NotionImportController& controller, AppStore& store, Appearance appearance,
                                       QWidget* parent)
    : QWidget(parent), controller_(controller), store_(store), appearance_(appearance) {
  const QColor secondary = importInk(appearance, 0.55);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* summary = new QHBoxLayout;
  // The labels whose text depends on the plan start empty here; resetForPlan at the end of the
  // constructor fills them through refresh.
  pages_ = importText(QString(), 14, importInk(appearance), this, false);
  QFont bold = pages_->font();
  bold.setWeight(QFont::DemiBold);
  pages_->setFont(bold);
  files_ = importText(QString(), 12, secondary, this, false);
  chooseAnother_ =
      makeSettingsActionButton(QStringLiteral("Choose another…"), ControlEmphasis::secondary, false, appearance, this);
  connect(chooseAnother_, &ControlButton::clicked, this, [this] { controller_.choose(); });
  summary->addWidget(pages_);
  summary->addWidget(files_);
  summary->addStretch(1);
  summary->addWidget(chooseAnother_);
  column->addLayout(summary);

  filter_ =
      new PageFilterField(QStringLiteral("Find a page"), QStringLiteral("Find a page in the export"), appearance, this);
  filter_->setFixedHeight(32);
  filter_->submit = [] {};
  filter_->focusChanged = [this](bool focused) {
    filterFocused_ = focused;
    Q_EMIT filterFocusChanged(focused);
  };
  column->addWidget(filter_);

  auto* selection = new QHBoxLayout;
  newSelected_ = importText(QString(), 11, secondary, this, false);
  select_ = ControlButton::toolbarAction(QString(), ControlEmphasis::quiet, true, this);
  deselect_ = ControlButton::toolbarAction(QString(), ControlEmphasis::quiet, true, this);
  connect(select_, &ControlButton::clicked, this, [this] { selectVisible(true); });
  connect(deselect_, &ControlButton::clicked, this, [this] { selectVisible(false); });
  selection->addWidget(newSelected_);
  selection->addStretch(1);
  selection->addWidget(select_);
  selection->addWidget(importText(QStringLiteral("·"), 11, importInk(appearance, 0.3), this, false));
  selection->addWidget(deselect_);
  column->addLayout(selection);

  auto* listArea = new QWidget(this);
  // The page list and the "No matching pages" text share this area and refresh shows one of them
  // at a time. The minimum height keeps the space when the list is hidden.
  listArea->setMinimumHeight(130);
  auto* listColumn = new QVBoxLayout(listArea);
  listColumn->setContentsMargins(0, 0, 0, 0);
  noMatches_ = importText(QStringLiteral("No matching pages"), 12, secondary, listArea, false);
  noMatches_->setAlignment(Qt::AlignCenter);
  noMatches_->setContentsMargins(24, 24, 24, 24);
  model_ = new NotionImportPageModel(controller, store, this);
  list_ = new QListView(listArea);
  list_->setObjectName(QStringLiteral("notion-import-pages"));
  list_->setModel(model_);
  // A view doesn't take ownership of its delegate, so the list is also made its parent and deletes
  // it.
  list_->setItemDelegate(new NotionImportRowDelegate(appearance, list_));
  // Holds because sizeHint gives every row the same height. The view can then lay out a large plan
  // without measuring each row, so rows of varying height would need this turned off.
  list_->setUniformItemSizes(true);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Being chosen is a check state backed by the controller's set. The view's own selection would
  // be a second, unrelated notion of selected rows.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListView { background: rgba(%1, %2, %3, 0.018); border: 1px solid rgba(%1, "
                                      "%2, %3, 0.06); border-radius: 8px; }")
                           .arg(importInk(appearance).red())
                           .arg(importInk(appearance).green())
                           .arg(importInk(appearance).blue()));
  listColumn->addWidget(noMatches_);
  listColumn->addWidget(list_, 1);
  column->addWidget(listArea, 1);

  detailsToggle_ = new QToolButton(this);
  detailsToggle_->setObjectName(QStringLiteral("notion-import-details"));
  detailsToggle_->setCheckable(true);
  detailsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  detailsToggle_->setAutoRaise(true);
  QFont eleven = detailsToggle_->font();
  eleven.setPixelSize(11);
  detailsToggle_->setFont(eleven);
  details_ = new QScrollArea(this);
  details_->setFrameShape(QFrame::NoFrame);
  details_->setWidgetResizable(true);
  details_->setMaximumHeight(110);
  details_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keeps arrow and panel in step with the button when it is toggled, by hand or by setChecked.
  connect(detailsToggle_, &QToolButton::toggled, this, [this](bool open) {
    detailsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    details_->setVisible(open);
  });
  column->addWidget(detailsToggle_);
  column->addWidget(details_);

  privacy_ = importText(QString(), 11, secondary, this);
  column->addWidget(privacy_);

  // The model must have the new filter before refresh runs, because refresh derives the button
  // labels, their enabled state and the empty message from the visible rows.
  connect(filter_, &PageFilterField::textChanged, this, [this](const QString& text) {
    model_->setFilter(text);
    refresh();
  });
  // The seam may be absent. When present, a change of its connection can alter the privacy text,
  // so it triggers a refresh.
  if (IntelligenceSeam* intelligence = store_.intelligence())
    connect(&intelligence->connection(), &ModelConnectionSeam::changed, this, &NotionImportReview::refresh);
  // Comes last because it touches the filter, the model, the details and all labels, which must
  // exist by then.
  resetForPlan();
}

void NotionImportReview::resetForPlan() {
  // Emptied without taking the keyboard: Return on the new review imports.
  filter_->setText(QString());
  // Applied directly too, so the model's filter is cleared whether or not the field announced a
  // change. Setting the same filter again returns at once.
  model_->setFilter(QString());
  const NotionImportPlan* plan = controller_.plan();
  // The details start open only when some files couldn't be converted, so those problems are seen
  // without a click.
  const bool open = plan && !plan->issues.empty();
  detailsToggle_->setChecked(open);
  // setChecked emits toggled only when the state changes. A first plan without issues leaves the
  // button unchecked and sends no signal, so arrow and visibility are set here as well.
  detailsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  details_->setVisible(open);
  refresh();
}

void NotionImportReview::rebuildDetails() {
  const NotionImportPlan* plan = controller_.plan();
  const QString id = plan ? plan->id : QString();
  // refresh runs on each filter change, and the lines depend only on the plan, so they are kept
  // while its id stays the same. The widget check makes the first call build them even when the
  // ids already agree.
  if (id == detailsPlan_ && details_->widget()) return;
  detailsPlan_ = id;
  auto* content = new QWidget;
  auto* lines = new QVBoxLayout(content);
  lines->setContentsMargins(0, 7, 0, 0);
  lines->setSpacing(7);
  const QColor secondary = importInk(appearance_, 0.55);
  if (plan) {
    for (const NotionImportIssue& issue : plan->issues) {
      auto* line = new QWidget(content);
      auto* row = new QHBoxLayout(line);
      row->setContentsMargins(0, 0, 0, 0);
      auto* symbol = new QLabel(line);
      symbol->setPixmap(importSymbol(ImportSymbol::exclamationCircle, importInk(appearance_), 12).pixmap(12, 12));
      row->addWidget(symbol, 0, Qt::AlignTop);
      row->addWidget(importText(issue.path + QStringLiteral(": ") + issue.message, 11, importInk(appearance_), line),
                     1);
      lines->addWidget(line);
    }
  }
  lines->addWidget(importText(QStringLiteral("Titles and writing are preserved. Pages already in Velmora are skipped, "
                                             "including pages in Trash."),
                              11, secondary, content));
  lines->addWidget(
      importText(QStringLiteral("Permissions, page history, database behavior and unavailable pages aren’t "
                                "imported. Original exported files stay on this computer."),
                 11, secondary, content));
  if (plan)
    for (const QString& note : plan->adaptations()) lines->addWidget(importText(note, 11, secondary, content));
  lines->addStretch(1);
  // The scroll area takes ownership of the parentless content and deletes the lines of the
  // previous plan.
  details_->setWidget(content);
}

void NotionImportReview::refresh() {
  // The model goes first: the new-page count and the visible rows read below come from it and
  // would otherwise describe the earlier plan, marks or filter.
  model_->refresh();
  const NotionImportPlan* plan = controller_.plan();
  const std::size_t pageCount = plan ? plan->pages.size() : 0;
  pages_->setText(importReview::pageCount(static_cast<qsizetype>(pageCount)));
  const int assets = plan ? plan->assetCount() : 0;
  files_->setVisible(assets >= 1);
  files_->setText(QStringLiteral("· ") + importReview::fileCount(assets));
  newSelected_->setText(QString::number(model_->newCount()) + QStringLiteral(" new selected"));

  // selectVisible acts on the rows that pass the filter, so the wording changes with it; "Select
  // all" would promise too much while pages are hidden.
  const bool filtered = !model_->filter().isEmpty();
  select_->setText(filtered ? QStringLiteral("Select matches") : QStringLiteral("Select all"));
  deselect_->setText(filtered ? QStringLiteral("Deselect matches") : QStringLiteral("Deselect all"));
  // Made with no text: each takes the size of the text it now shows.
  select_->setFixedSize(select_->sizeHint());
  deselect_->setFixedSize(deselect_->sizeHint());
  select_->updateGeometry();
  deselect_->updateGeometry();
  bool anyChosen = false;
  bool anyLeft = false;
  const QSet<QString>& selected = controller_.selected();
  // Without a plan the model has no visible rows, so the loop body never uses a null plan. With
  // three rows of which two are chosen, both flags become true and both buttons are enabled; the
  // loop stops as soon as that is known.
  for (int page : model_->visible()) {
    (selected.contains(plan->pages[static_cast<std::size_t>(page)].id) ? anyChosen : anyLeft) = true;
    if (anyChosen && anyLeft) break;
  }
  select_->setEnabled(anyLeft);
  deselect_->setEnabled(anyChosen);
  const bool none = model_->visible().empty();
  noMatches_->setVisible(none);
  list_->setVisible(!none);

  detailsToggle_->setText(importReview::detailsLabel(plan ? static_cast<qsizetype>(plan->issues.size()) : 0));
  rebuildDetails();

  IntelligenceSeam* intelligence = store_.intelligence();
  // Either a sync setup in the archive or a configured Intelligence connection is enough to drop
  // the claim that the import is local.
  const bool connected =
      store_.archive().sync.has_value() || (intelligence && intelligence->connection().state().configured);
  privacy_->setText(connected ? QStringLiteral("Imported writing uses your existing sync and Intelligence "
                                               "connections. Originals and attached files stay on this computer.")
                              : QStringLiteral("The import is local. You can connect sync and Intelligence later."));
  // Sent after every refresh, even when the number is the same, and only once the model and the
  // labels are up to date.
  Q_EMIT newCountChanged();
}

// Starts from the current selection and changes only the visible pages, so choices hidden by the
// filter survive: with five chosen and two of them matching, deselecting the matches leaves three.
// The set is handed over once at the end, not page by page. Pages already imported are included,
// and newCount leaves them out.
void NotionImportReview::selectVisible(bool chosen) {
  const NotionImportPlan* plan = controller_.plan();
  if (!plan) return;
  QSet<QString> selected = controller_.selected();
  for (int page : model_->visible()) {
    const QString& id = plan->pages[static_cast<std::size_t>(page)].id;
    if (chosen)
      selected.insert(id);
    else
      selected.remove(id);
  }
  controller_.setSelected(std::move(selected));
}

} // namespace velmora
