/*
 * Checks how a picker row divides its width and when it takes hover. The layout test swaps one
 * row's accessory between symbol and text and reads back the widths; the hover test sends enter
 * events to a row in a shown window while it is disabled, hidden and chosen in turn.
 */
#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include "tests/Velmora/editor/EditorTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

void enter(PickerRow& row) {
  QEnterEvent event(QPointF(10, 10), QPointF(10, 10), row.mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(&row, &event);
}

TEST(PickerRow, AccessoryIsASymbolWhenItNamesOneAndTextOtherwise) {
  PickerRow row(QStringLiteral("Bold"), QStringLiteral("bold"));
  row.resize(296, 38);
  EXPECT_EQ(row.accessoryWidth(), 32);
  EXPECT_EQ(row.titleRect().left(), 44);
  // The title gets what the icon side and the accessory leave: 296 - 44 - 32 = 220.
  EXPECT_EQ(row.titleRect().width(), 296 - 44 - 32);

  row.setAccessory(QStringLiteral("chevron.right"));
  EXPECT_FALSE(row.accessoryIsText());
  EXPECT_EQ(row.accessoryWidth(), 32);

  row.setAccessory(QStringLiteral("Ctrl+B"));
  EXPECT_TRUE(row.accessoryIsText());
  EXPECT_GE(row.accessoryWidth(), 44);

  row.setAccessory(QStringLiteral("Ctrl+Shift+Return"));
  QFont small = row.font();
  small.setPixelSize(11);
  EXPECT_DOUBLE_EQ(row.accessoryWidth(),
                   std::max(QFontMetricsF(small).horizontalAdvance(QStringLiteral("Ctrl+Shift+Return")) + 20, 44.0));

  // Too narrow for a title: none, never a negative width.
  row.resize(60, 38);
  // 60 - 44 leaves 16, less than the text accessory's minimum of 44, so the plain subtraction
  // would go below zero.
  EXPECT_EQ(row.titleRect().width(), 0);
  EXPECT_TRUE(hasSymbol(QStringLiteral("return")));
  EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
}

TEST(PickerRow, HoverNeedsAnEnabledShownRowAndDisablingClearsIt) {
  guiApplication();
  QWidget window;
  window.resize(300, 100);
  auto* row = new PickerRow(QStringLiteral("Text"), QStringLiteral("text.alignleft"), &window);
  row->setGeometry(0, 0, 296, 38);
  window.show();
  enter(*row);
  EXPECT_TRUE(row->hovered());
  EXPECT_TRUE(row->visualState().hovered);
  row->setEnabled(false);
  EXPECT_FALSE(row->hovered());
  EXPECT_EQ(row->visualState().fillOpacity(), 0);
  enter(*row);
  EXPECT_FALSE(row->hovered());

  // Enabled again first, so that being hidden is the one reason left to refuse the hover.
  row->setEnabled(true);
  row->hide();
  enter(*row);
  EXPECT_FALSE(row->hovered());

  row->show();
  row->setChosen(true);
  EXPECT_TRUE(row->visualState().selected);
  EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace velmora::testing
