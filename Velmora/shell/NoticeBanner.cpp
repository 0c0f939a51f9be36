/*
 * Shows the store's notice on a rounded plate, with the actions that still apply to it. refresh
 * reads the store and sets the text and each button's visibility; a click reads the store again
 * before it acts, since the state may have moved on since the last refresh. The click handlers
 * change the store but don't call refresh themselves, so the owner has to do so when the notice
 * changes. Painting also logs where Open sits, if that log is enabled.
 */
#include "Velmora/shell/NoticeBanner.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/shell/NoticeActions.h"
#include "Velmora/store/AppStore.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.window.info=true"): the journeys find the
// notice's Open here, and see the notice go.
Q_LOGGING_CATEGORY(noticeLog, "velmora.window", QtWarningMsg)

ControlButton* textButton(const QString& title, const QString& help, Appearance appearance, QWidget* parent) {
  auto* button = ControlButton::toolbarAction(title, ControlEmphasis::quiet, true, parent);
  button->setAppearance(appearance);
  if (!help.isEmpty()) button->setToolTip(help);
  return button;
}

} // namespace

NoticeBanner::NoticeBanner(AppStore& store, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store), appearance_(appearance) {
  // paintEvent fills just the plate and its shadow, so the corners and edges must let the window
  // behind show through.
  setAttribute(Qt::WA_TranslucentBackground);
  setMaximumWidth(560);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 11, 16, 11);
  row->setSpacing(12);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  QFont font = text_->font();
  font.setPixelSize(12);
  text_->setFont(font);
  row->addWidget(text_, 1);
  undoTaskMove_ = textButton(QStringLiteral("Undo"), {}, appearance, this);
  undoConnection_ =
      textButton(QStringLiteral("Undo"), QStringLiteral("Undo removing this connection · Ctrl+Z"), appearance, this);
  undoWorkspace_ =
      textButton(QStringLiteral("Undo"), QStringLiteral("Restore this workspace · Ctrl+Z"), appearance, this);
  open_ = textButton(QStringLiteral("Open"), QStringLiteral("Open the restored workspace"), appearance, this);
  showFolderButton_ = textButton(QStringLiteral("Show folder"), QStringLiteral("Show the folder in the file manager"),
                                 appearance, this);
  // The default opener, which setShowFolder can replace; an empty replacement makes the click do
  // nothing.
  showFolder_ = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  dismiss_ = ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), primaryLabelColor(appearance)),
                                  QStringLiteral("Dismiss message"), this);
  dismiss_->setAppearance(appearance);
  for (QWidget* button : {static_cast<QWidget*>(undoTaskMove_), static_cast<QWidget*>(undoConnection_),
                          static_cast<QWidget*>(undoWorkspace_), static_cast<QWidget*>(open_),
                          static_cast<QWidget*>(showFolderButton_), static_cast<QWidget*>(dismiss_)})
    row->addWidget(button);

  // Each action checks its condition again at the moment of the click.
  connect(undoTaskMove_, &ControlButton::clicked, this, [this] {
    // The check has to come before the undo: the undo stack may have changed since the button was
    // shown, and a blind undo would revert some other edit. The moved task is forgotten only once
    // the undo has run.
    if (!canUndoTaskMove(noticeStateOf(store_), store_.archive())) return;
    store_.transactions().undo();
    store_.taskSession().forgetMovedTask();
  });
  connect(undoConnection_, &ControlButton::clicked, this, [this] {
    if (canUndoConnectionRemoval(noticeStateOf(store_), store_.archive())) store_.transactions().undo();
  });
  connect(undoWorkspace_, &ControlButton::clicked, this, [this] {
    if (canUndoWorkspaceRemoval(noticeStateOf(store_), store_.archive())) store_.transactions().undo();
  });
  // openWorkspace_ is read at the click, so it can be set after construction. While it's unset,
  // the click does nothing.
  connect(open_, &ControlButton::clicked, this, [this] { openRestoredWorkspace(store_, openWorkspace_); });
  connect(showFolderButton_, &ControlButton::clicked, this, [this] {
    if (const std::optional<QString> folder = offeredFolder(noticeStateOf(store_)); folder && showFolder_)
      showFolder_(*folder);
  });
  connect(dismiss_, &ControlButton::clicked, this,
          [this] { store_.updateInterface([](InterfaceState& ui) { ui.notice.reset(); }); });
  // Runs last because it touches the label and all the action buttons, which must exist by then.
  refresh();
}

// Dismiss isn't switched here, so it stays on offer with every notice. The size is adjusted at the
// end, once the layout knows which buttons take part.
void NoticeBanner::refresh() {
  const NoticeState now = noticeStateOf(store_);
  const Archive& archive = store_.archive();
  text_->setText(now.notice.value_or(QString()));
  undoTaskMove_->setVisible(canUndoTaskMove(now, archive));
  undoConnection_->setVisible(canUndoConnectionRemoval(now, archive));
  undoWorkspace_->setVisible(canUndoWorkspaceRemoval(now, archive));
  open_->setVisible(canOpenRestoredWorkspace(now, archive));
  showFolderButton_->setVisible(offeredFolder(now).has_value());
  adjustSize();
}

// Adds the margins, the text on one line with 4 px to spare, and each offered button with one
// spacing. A 200 px sentence with just a 24 px dismiss button gives 32 + 200 + 4 + 24 + 12 = 272.
// Past the maximum width the label wraps instead.
int NoticeBanner::preferredWidth() const {
  const QMargins margins = layout()->contentsMargins();
  int width = margins.left() + margins.right() + text_->fontMetrics().horizontalAdvance(text_->text()) + 4;
  for (QWidget* button : {static_cast<QWidget*>(undoTaskMove_), static_cast<QWidget*>(undoConnection_),
                          static_cast<QWidget*>(undoWorkspace_), static_cast<QWidget*>(open_),
                          static_cast<QWidget*>(showFolderButton_), static_cast<QWidget*>(dismiss_)})
    if (!button->isHidden()) width += button->width() + layout()->spacing();
  return std::min(maximumWidth(), width);
}

void NoticeBanner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Forgets the last logged place, so the next showing is logged again even if Open lands on the
  // same spot.
  saidOpen_.clear();
  if (noticeLog().isInfoEnabled()) qCInfo(noticeLog, "notice hidden");
}

void NoticeBanner::paintEvent(QPaintEvent*) {
  // Where the Open of a restored workspace is (what the notice says is the
  // root view's to tell).
  if (noticeLog().isInfoEnabled() && window() && !open_->isHidden()) {
    const QPoint at = open_->mapTo(window(), open_->rect().center());
    const QString said =
        QStringLiteral("notice \"%1\": open at %2,%3 in the window").arg(text_->text()).arg(at.x()).arg(at.y());
    // Repaints are frequent; a line is written only when the text or the position has changed.
    if (said != saidOpen_) qCInfo(noticeLog, "%s", qUtf8Printable(said));
    saidOpen_ = said;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The uneven inset leaves room for the shadow, which is drawn 3 px lower. In a banner 44 px high
  // the plate runs from 1 to 40 and the shadow from 4 to 43, so neither is clipped.
  const QRectF plate = QRectF(rect()).adjusted(2, 1, -2, -4);
  // A soft shadow (black at 0.06) under the plate.
  painter.setPen(Qt::NoPen);
  // An alpha of 15 out of 255 is about 0.06.
  painter.setBrush(QColor(0, 0, 0, 15));
  painter.drawRoundedRect(plate.translated(0, 3), 10, 10);
  painter.setBrush(paletteColor(PaletteColor::floating, appearance_));
  painter.drawRoundedRect(plate, 10, 10);
}

} // namespace velmora
