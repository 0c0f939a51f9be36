#pragma once
// Link chips for assistive technology: one accessible link per chip among
// the editor's accessible children, named by the chip's label as it shows
// (its own title, a linked thought's title, the fetched page title or the
// fallback title), its help "Open in Velmora: <title>" for a link into the
// library and the address otherwise; pressing it opens the link.
//
// An element describes one chip at one moment: once the editor shows other
// content, or the chip at its place no longer has its address, it reports
// itself disabled and ignores presses (an assistive client may hold it past
// the edit that dropped it).
//
// The elements are invisible children of the editor placed over their chips
// (the pointer passes through them), made only while assistive technology
// is active, and made again after every edit of the text, scroll or resize.

#include "Velmora/controls/look/ViewportFilter.h"

#include "Velmora/editor/document/EditorText.h"
#ifndef Q_MOC_RUN
#include "core/model/ContentRef.h"
#include "core/model/LinkMention.h"
#endif

#include <QAbstractButton>
#include <QAccessible>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

namespace velmora {

class BlockTextView;

class LinkChipElement final : public QAbstractButton {
  Q_OBJECT
public:
  LinkChipElement(BlockTextView& editor, TextRange range, const LinkMention& mention, QWidget* parent);
  TextRange range() const { return range_; }
  // The address the chip opens; none when LinkAddress::url refuses it.
  const std::optional<QString>& url() const { return url_; }
  // The editor still shows what it showed and the chip at the element's
  // place still has its address.
  bool current() const;
  // Opens the link while current; false (nothing done) otherwise.
  bool press();

protected:
  void paintEvent(QPaintEvent*) override {}

private:
  QPointer<BlockTextView> editor_;
  TextRange range_;
  std::optional<QString> url_;
  std::optional<ContentRef> source_;
};

class LinkChipAccessibility final : public QObject, public QAccessible::ActivationObserver {
  Q_OBJECT
public:
  // The editor's chip elements, made on first use (a child of the editor).
  static LinkChipAccessibility& of(BlockTextView& editor);
  ~LinkChipAccessibility() override;

  // The elements of the text's chips in order, made now when stale.
  const std::vector<QPointer<LinkChipElement>>& elements();

  void accessibilityActiveChanged(bool active) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit LinkChipAccessibility(BlockTextView& editor);
  void drop();
  void scheduleRebuild();

  BlockTextView& editor_;
  std::vector<QPointer<LinkChipElement>> elements_;
  bool stale_ = true;
  bool scheduled_ = false;
  // The editor's viewport, whose size changes wrap the lines again; last,
  // so it goes first.
  ViewportFilter viewportFilter_;
};

} // namespace velmora
