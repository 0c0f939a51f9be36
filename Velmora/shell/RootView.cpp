#include "Velmora/shell/RootView.h"

#include "Velmora/shell/ControlButton.h"
#include "Velmora/shell/NoticeBanner.h"
#include "Velmora/shell/ShellLook.h"
#include "Velmora/shell/ShellSymbols.h"
#include "Velmora/shell/WorkingSurface.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/AppStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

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

} // namespace

RootView::RootView(AppStore& store, AppearanceSettings appearance, QWidget* parent)
    : QWidget(parent), store_(store), appearance_(appearance) {
  setMinimumSize(760, 508);
  fillBackground(this, paletteColor(PaletteColor::shell, appearance_.appearance));
  setTextColor(this, primaryText(appearance_.appearance));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  sidebar_ = new QWidget(this);
  sidebar_->setObjectName(QStringLiteral("sidebar-slot"));
  fillBackground(sidebar_, paletteColor(PaletteColor::sidebar, appearance_.appearance));
  row->addWidget(sidebar_);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new WindowToolbar(store_, this);
  column->addWidget(toolbar_);
  // The sidebar button stays at the start of the toolbar row whether the
  // sidebar shows or not, vertically centred on the 52 px row.
  QToolButton* sidebarButton = toolbar_->sidebarButton();
  sidebarButton->setParent(this);
  sidebarButton->move(12, (WindowToolbar::kHeight - sidebarButton->height()) / 2);
  pages_ = new QStackedWidget(this);
  for (RootPage page : kAllPages) {
    QWidget* widget = page == RootPage::empty ? makeEmptyState() : makePlaceholderPage(page);
    pageWidgets_[page] = widget;
    pages_->addWidget(widget);
  }
  column->addWidget(pages_, 1);
  row->addLayout(column, 1);

  notice_ = new NoticeBanner(store_, appearance_.appearance, this);

  for (auto signal : {&AppStore::pagesChanged, &AppStore::sidebarChanged, &AppStore::noticeChanged,
                      &AppStore::readOnlyChanged, &AppStore::storageErrorChanged, &AppStore::selectionChanged})
    connect(&store_, signal, this, &RootView::refresh);
  connect(&store_, &AppStore::libraryChanged, this, &RootView::refresh);
  refresh();
}

QWidget* RootView::makeEmptyState() {
  auto* page = new QWidget(this);
  auto* stack = new QVBoxLayout(page);
  stack->setSpacing(18);
  stack->addStretch(1);

  auto* symbol = new QLabel(page);
  symbol->setPixmap(shellSymbol(ShellSymbol::compose, secondaryText(appearance_.appearance)).pixmap(34, 34));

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
  auto* label = new QLabel(pageName(page), widget);
  setTextColor(label, secondaryText(appearance_.appearance));
  layout->addWidget(label, 0, Qt::AlignCenter);
  return widget;
}

void RootView::refresh() {
  page_ = choosePage(pageFlags(store_));
  pages_->setCurrentWidget(pageWidgets_.at(page_));
  sidebar_->setFixedWidth(store_.showLibrary() ? kSidebarWidth : 0);
  for (WorkingSurface* surface : surfaces_) surface->setSidebarVisible(store_.showLibrary());
  sidebar_->setAccessibleName(QStringLiteral("Sidebar"));
  toolbar_->refresh();
  startButton_->setEnabled(!store_.readOnly());
  const bool showsNotice = store_.notice().has_value() && !store_.showSearch();
  notice_->setVisible(showsNotice);
  if (showsNotice) {
    notice_->refresh();
    placeNotice();
    notice_->raise();
  }
  toolbar_->sidebarButton()->raise();
}

void RootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNotice();
}

void RootView::placeNotice() {
  const int width = std::min(notice_->preferredWidth(), this->width() - 24);
  const int height = notice_->heightForWidth(width) > 0 ? notice_->heightForWidth(width) : notice_->sizeHint().height();
  notice_->setGeometry((this->width() - width) / 2, this->height() - 22 - height, width, height);
}

} // namespace velmora
