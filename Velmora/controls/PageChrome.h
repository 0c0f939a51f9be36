#pragma once
// The chrome pages share: a header block with the page margins and a
// maximum content width, text tabs with an underline under the selected
// one, a compact segmented control on an inset plate, and a filter field
// that hands Up, Down, Return and Escape to its page (never while an input
// method is composing).

#include "Velmora/controls/look/ControlPalette.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLayout;

namespace velmora {

class ControlButton;

// Content left-aligned within `contentWidth`, the block centred in the page;
// padded 24 horizontally, 20 on top and 18 at the bottom; items 16 apart.
class PageHeader final : public QWidget {
  Q_OBJECT
public:
  PageHeader(int contentWidth, QWidget* parent = nullptr);
  // At its own width, on the left.
  void addItem(QWidget* item);
  // Across the whole block (a filter field).
  void addFullWidthItem(QWidget* item);
  QWidget* content() const { return content_; }

private:
  QWidget* content_ = nullptr;
};

// One choice among labelled options; choosing writes the selection and
// emits selectionChanged, nothing else. A selection of -1 chooses none.
class PageChoiceRow : public QWidget {
  Q_OBJECT
public:
  int selection() const { return selection_; }
  void setSelection(int index);
  ControlButton* option(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
  int count() const { return static_cast<int>(buttons_.size()); }

Q_SIGNALS:
  void selectionChanged(int index);

protected:
  PageChoiceRow(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {}
  virtual void restyle() = 0;
  // Makes `button` option `index` of this row, labelled `text`, at the end
  // of `row`; clicking it selects it.
  void addOption(ControlButton* button, const QString& text, int index, QLayout* row);

  Appearance appearance_;
  int selection_ = 0;
  std::vector<ControlButton*> buttons_;
};

// Tabs: 14 px medium labels, 32 high, the selected one in the primary tint
// with a 2 px underline; each named "page-tab-" + its text.
class PageTabs final : public PageChoiceRow {
  Q_OBJECT
public:
  PageTabs(const QStringList& options, int selection, Appearance appearance, QWidget* parent = nullptr);
  // Opacity of the underline under a tab (0.75 selected, 0 otherwise).
  double underlineOpacity(int index) const { return index == selection_ ? 0.75 : 0; }

protected:
  void restyle() override;
  void paintEvent(QPaintEvent* event) override;
};

// Segments: 30 high on the inset colour; the selection is a raised plate,
// medium weight, with the accessible description "Selected".
class PageSegments final : public PageChoiceRow {
  Q_OBJECT
public:
  PageSegments(const QStringList& options, int selection, Appearance appearance, QWidget* parent = nullptr);

protected:
  void restyle() override;
  void paintEvent(QPaintEvent* event) override;
};

// The filter field's border: the focus colour 2 wide while it is edited in
// the active window, else with increased contrast the separator colour 1
// wide, else none.
struct FilterBorder {
  QColor color;
  double width = 0;

  friend bool operator==(const FilterBorder&, const FilterBorder&) = default;
};
std::optional<FilterBorder> pageFilterBorder(bool editing, bool windowActive, bool enabled, bool increasedContrast,
                                             Appearance appearance, const QColor& focus);

// The filter field: 32 high, a magnifying glass, the text field and a clear
// button shown only while there is text.
class PageFilterField final : public QWidget {
  Q_OBJECT
public:
  PageFilterField(const QString& placeholder, const QString& accessibilityName, Appearance appearance,
                  QWidget* parent = nullptr);

  QString text() const { return field_->text(); }
  // Leaves the text alone while an input method is composing in the field.
  void setText(const QString& text);
  void clearFilter();
  QLineEdit* field() const { return field_; }
  ControlButton* clearButton() const { return clear_; }

  std::function<void()> up;
  std::function<void()> down;
  std::function<void()> submit;
  std::function<void(bool)> focusChanged;

  QSize sizeHint() const override { return {220, 32}; }

Q_SIGNALS:
  void textChanged(const QString& text);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void reportFocus();

  Appearance appearance_;
  QLineEdit* field_ = nullptr;
  ControlButton* clear_ = nullptr;
  bool composing_ = false;
  bool reportedFocus_ = false;
};

} // namespace velmora
