#include "Velmora/shell/WindowToolbar.h"

#include "Velmora/shell/ControlButton.h"
#include "Velmora/shell/ShellSymbols.h"
#include "Velmora/store/AppStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velmora {

QString sidebarButtonLabel(bool sidebarShown) {
  return sidebarShown ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar");
}

QString sidebarButtonToolTip(bool sidebarShown) {
  return sidebarButtonLabel(sidebarShown) + QStringLiteral(" · Ctrl+Alt+B");
}

WindowToolbar::WindowToolbar(AppStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(8);

  sidebarButton_ = new QToolButton(this);
  sidebarButton_->setAutoRaise(true);
  sidebarButton_->setFixedSize(32, 26);
  sidebarButton_->setIcon(shellSymbol(ShellSymbol::sidebar, QColor(0x6e, 0x6e, 0x73)));
  sidebarButton_->setIconSize(QSize(15, 15));
  connect(sidebarButton_, &QToolButton::clicked, this, [this] { store_.setShowLibrary(!store_.showLibrary()); });

  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("window-page-title"));
  title_->setAccessibleName(QStringLiteral("window-page-title"));
  QFont font = title_->font();
  font.setPixelSize(14);
  font.setWeight(QFont::Medium);
  title_->setFont(font);

  newTask_ = ControlButton::toolbarIcon(shellSymbol(ShellSymbol::compose, QColor(0x3c, 0x3c, 0x43)),
                                       QStringLiteral("New task"), QStringLiteral("Create a task"),
                                       ControlEmphasis::quiet, this);

  row_->addWidget(title_, 1);
  row_->addWidget(newTask_);
  refresh();
}

void WindowToolbar::refresh() {
  const bool shown = store_.showLibrary();
  sidebarButton_->setToolTip(sidebarButtonToolTip(shown));
  sidebarButton_->setAccessibleName(sidebarButtonLabel(shown));

  // The title starts 24 px in while the sidebar shows and 144 px in while
  // it is hidden (room for the sidebar button at the window's start).
  row_->setContentsMargins(shown ? 24 : 144, 0, 7, 0);

  const ToolbarTitle choice = chooseToolbarTitle(pageFlags(store_));
  // The workspace toolbar and the thought's content row belong to pages not
  // built yet; their area stays empty.
  title_->setText(choice.area == TitleArea::pageTitle ? choice.title : QString());
  newTask_->setVisible(choice.newTaskButton);
  newTask_->setEnabled(!store_.readOnly());
}

} // namespace velmora
