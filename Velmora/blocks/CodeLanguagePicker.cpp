/*
 * Builds the language list for one code block and turns keys and clicks into a choice. The
 * constructor records what the editor shows, fills the list and selects the block's language;
 * after that each edit of the search text runs setQuery(), which replaces the results, the rows
 * and the selection together. The search field keeps the keyboard, and eventFilter() takes the
 * list's keys from it. chooseRow() and cancel() ask isCurrent() first, then report through the
 * callbacks the owner has set.
 */
#include "Velmora/blocks/CodeLanguagePicker.h"

#include "Velmora/blocks/BlockSymbols.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kRowHeight = 29;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// The current language's check sits at the row's right end.
class LanguageRowDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // The base call fills the option from the item first, so the two placements set after it are the
  // ones that stand.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationPosition = QStyleOptionViewItem::Right;
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  }
};

} // namespace

// The list starts with the whole table, which lets the language's position in the results serve as
// its row below.
CodeLanguagePicker::CodeLanguagePicker(BlockTextView& editor, QString blockID, std::optional<QString> selected,
                                       Appearance appearance)
    : FloatingContentView(appearance, nullptr),
      editor_(&editor),
      owner_(editor.owner()),
      blockID_(std::move(blockID)),
      selected_(std::move(selected)),
      results_(CodeLanguage::all()) {
  setObjectName(QStringLiteral("code-language-picker"));
  // Qt deletes the picker once it is closed, so a plain pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without a coordinator the source reference stays empty, and isCurrent() is then false for the
  // picker's whole life.
  if (const BlockEditorCoordinator* owner = editor.owner()) {
    sourceRef_ = owner->ref();
    sourceBlocks_ = owner->lastBlocks();
  }
  setFixedSize(250, 326);
  const QColor label = primaryLabelColor(appearance);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("code-language-search"));
  search_->setGeometry(12, 14, 226, 30);
  search_->setPlaceholderText(QStringLiteral("Search languages"));
  search_->setAccessibleName(QStringLiteral("Search code languages"));
  search_->setClearButtonEnabled(true);
  // The field has the focus and would handle the keys itself; the filter sees them first.
  search_->installEventFilter(this);
  connect(search_, &QLineEdit::textChanged, this, &CodeLanguagePicker::setQuery);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("code-language-list"));
  list_->setGeometry(6, 54, 238, 264);
  list_->setAccessibleName(QStringLiteral("Code languages"));
  list_->setFrameShape(QFrame::NoFrame);
  // A click on a row must not take the keyboard away from the search field.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setUniformItemSizes(true);
  list_->setSpacing(1);
  // The HexArgb form keeps the alpha, which the 8 percent selection tint needs.
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                      "QListWidget::item { color: %1; padding-left: 4px; }"
                                      "QListWidget::item:selected { background: %2; color: %1; border-radius: 5px; }")
                           .arg(label.name(QColor::HexArgb), withAlpha(label, 0.08).name(QColor::HexArgb)));
  QFont rowFont = list_->font();
  rowFont.setPixelSize(12);
  list_->setFont(rowFont);
  list_->setIconSize(QSize(12, 12));
  list_->setItemDelegate(new LanguageRowDelegate(list_));
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // chooseRow() reads the list's current row, so the clicked row has to be made current first.
    selectRow(list_->row(item));
    chooseRow();
  });

  empty_ = new QLabel(QStringLiteral("No matching language"), this);
  empty_->setObjectName(QStringLiteral("code-language-empty"));
  empty_->setGeometry(18, 64, 214, 24);
  QFont emptyFont = empty_->font();
  emptyFont.setPixelSize(12);
  empty_->setFont(emptyFont);
  QPalette emptyPalette = empty_->palette();
  emptyPalette.setColor(QPalette::WindowText, withAlpha(label, 0.5));
  empty_->setPalette(emptyPalette);
  empty_->hide();

  // The rows must exist before selectRow(), which ignores a row outside the list.
  fill();
  // The block's own language, through resolution, else the first row.
  const std::optional<CodeLanguage> current = CodeLanguage::resolve(selected_);
  // A stored "js" resolves to the JavaScript row, index 12. An unknown or empty stored language
  // gives row 0.
  const auto found = current ? std::ranges::find(results_, *current) : results_.end();
  selectRow(found == results_.end() ? 0 : static_cast<int>(found - results_.begin()));
}

CodeLanguagePicker::~CodeLanguagePicker() = default;

// Adds one row per result in the same order. chooseRow() uses the row number as an index into
// `results_`, so the two must not drift apart: whoever changes `results_` has to call this too.
// The list owns the items and deletes them on clear().
void CodeLanguagePicker::fill() {
  list_->clear();
  const std::optional<CodeLanguage> current = CodeLanguage::resolve(selected_);
  const QIcon check = blockSymbol(BlockSymbol::checkmark, primaryLabelColor(appearance()), 12);
  for (const CodeLanguage& language : results_) {
    auto* item = new QListWidgetItem(language.name, list_);
    item->setSizeHint(QSize(220, kRowHeight));
    item->setData(Qt::UserRole, language.id);
    if (current && language == *current) {
      // The check at the row's right end, as the current language.
      item->setData(Qt::DecorationRole, check);
      item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Current language"));
    }
  }
}

int CodeLanguagePicker::selectedRow() const {
  return list_->currentRow();
}

// A row outside the list leaves the selection as it is.
void CodeLanguagePicker::selectRow(int row) {
  if (row < 0 || row >= list_->count()) return;
  list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  list_->scrollToItem(list_->item(row));
}

// The results must be replaced before fill(), which reads them. With no match nothing is selected,
// and the label stands in the empty list's place.
void CodeLanguagePicker::setQuery(const QString& query) {
  results_ = CodeLanguage::matching(query);
  fill();
  empty_->setVisible(results_.empty());
  if (!results_.empty()) selectRow(0);
}

void CodeLanguagePicker::moveSelection(int step) {
  if (results_.empty()) return;
  const int count = static_cast<int>(results_.size());
  // With nothing selected either arrow starts at the top.
  const int from = list_->currentRow();
  // With 33 rows, Down on row 32 stays at 32 and Up on row 0 stays at 0; the selection does not
  // wrap round.
  const int row = from < 0 ? 0 : std::clamp(from + step, 0, count - 1);
  selectRow(row);
}

// The guarded editor pointer turns null when the editor is destroyed. The remembered coordinator
// is only compared by address and never followed, so it may outlive its object here. An `isOpen`
// that is not set counts as not open, so the owner has to set it before a choice can be stored.
bool CodeLanguagePicker::isCurrent() const {
  BlockTextView* editor = editor_;
  if (!editor || !isOpen || !isOpen(*this)) return false;
  const BlockEditorCoordinator* owner = editor->owner();
  if (!owner || owner != owner_ || !owner->canEditBlockControls()) return false;
  return sourceRef_ && *sourceRef_ == owner->ref() && owner->lastBlocks() == sourceBlocks_;
}

void CodeLanguagePicker::chooseRow() {
  if (!isCurrent()) {
    // A stale picker goes away and stores nothing.
    if (close) close(false);
    return;
  }
  const int row = list_->currentRow();
  // With no match the current row is -1, so Return does nothing and the picker stays open.
  if (row < 0 || row >= static_cast<int>(results_.size())) return;
  if (choose) choose(results_[static_cast<std::size_t>(row)].id);
}

void CodeLanguagePicker::cancel() {
  // The editor gets the keyboard back only if it still shows what the picker was opened for.
  if (close) close(isCurrent());
}

// Returning true keeps an event from the field. During a composition only Escape is held back, so
// Return and the arrows reach the field instead of moving or choosing a row.
bool CodeLanguagePicker::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the field takes it: an empty pre-edit ends the composition.
  if (watched == search_ && event->type() == QEvent::InputMethod)
    composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The composition's keys are the field's; the field passing Escape on
    // would close the picker.
    if (composing_) return key->key() == Qt::Key_Escape;
    switch (key->key()) {
    case Qt::Key_Escape: cancel(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: chooseRow(); return true;
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    default: break;
    }
  }
  return FloatingContentView::eventFilter(watched, event);
}

// The focus depends on isCurrent(), so `isOpen` must be set and must already answer true for this
// picker when it is shown.
void CodeLanguagePicker::showEvent(QShowEvent* event) {
  FloatingContentView::showEvent(event);
  // Typing filters at once.
  if (isCurrent()) search_->setFocus(Qt::PopupFocusReason);
}

} // namespace velmora
