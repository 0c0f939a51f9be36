/*
 * Builds one history row as a button whose face is a stack of labels rather than the button's own
 * text. The constructor asks historyEntryText once for the wording and for whether the target
 * still exists, so a row shows the library as it was at that moment and has no means to refresh
 * itself. Only the group's id is kept afterwards.
 */
#include "Velmora/activity/HistoryEntryRow.h"

#include "Velmora/activity/HistoryEntryText.h"
#include "Velmora/controls/look/PlainLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel* entryLine(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  return historyLabel(text, pixels, weight, colour, parent);
}

} // namespace

HistoryEntryRow::HistoryEntryRow(const ActivityGroup& group, const Collection& library, bool compact, bool selected,
                                 bool loaded, Appearance appearance, QWidget* parent)
    : HistoryButton(QString(), QStringLiteral("history-entry-") + group.id, appearance, parent), groupID_(group.id) {
  const HistoryEntryText text = historyEntryText(group, library);
  setRadius(8);
  setSelected(selected);
  setEnabled(text.exists && loaded);
  setToolTip(text.tooltip);
  // The property holds the bare group id, unlike the prefixed name handed to the base class.
  setProperty("focusID", group.id);
  // The button's own text is empty, so assistive tools get the title from here.
  setAccessibleName(text.title);

  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(12, 10, 12, 10);
  lines->setSpacing(5);
  // In a column the title has two lines at most, and fewer when the row is
  // crowded; the lines it shows are whole, the last one ending in "…".
  QLabel* title = compact ? elidedLinesLabel(text.title, 2, 13, QFont::Medium, historyPrimaryText(appearance), this)
                          : entryLine(text.title, 15, QFont::Medium, historyPrimaryText(appearance), this);
  title->setObjectName(QStringLiteral("entry-title"));
  if (!compact) title->setWordWrap(true);
  lines->addWidget(title);
  if (text.status) {
    QLabel* status = elidedTextLabel(*text.status, 12, QFont::Normal, historySecondaryText(appearance), this);
    status->setObjectName(QStringLiteral("entry-status"));
    lines->addWidget(status);
  }
  if (text.context) {
    QLabel* context = elidedTextLabel(*text.context, 11, QFont::Normal, historySecondaryText(appearance), this);
    context->setObjectName(QStringLiteral("entry-context"));
    lines->addWidget(context);
  }
  lines->addStretch(1);
  // Must follow the last addWidget, since it reaches only labels that exist by now. Mouse events
  // over the text then go to the button beneath.
  for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace velmora
