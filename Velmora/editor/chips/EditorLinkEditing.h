#pragma once
// The editor's link operations: making a range a text link, turning text
// links into titled chips, editing a link's address and text, and removing a
// link (a chip becomes its title, or with "Show URL" a text link showing its
// address). Each changes the text as an ordinary edit and files one undo
// step with its own label, never merged with typing; inside an enclosing
// batch it joins that batch's step.
//
// Every operation refuses quietly: a read-only library or editor, text being
// composed, content that differs from what is stored, a range outside the
// text, or an address LinkAddress::url refuses leave text, selection and
// history as they were.

#include "Velmora/editor/document/EditorText.h"

#ifndef Q_MOC_RUN
#include "core/model/LinkMention.h"
#endif

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class BlockTextView;

namespace EditorLinkEditing {

inline const QString kAddLink = QStringLiteral("Add link");
inline const QString kShowLinkTitle = QStringLiteral("Show link title");
inline const QString kShowLinkTitles = QStringLiteral("Show link titles");
inline const QString kEditLink = QStringLiteral("Edit link");
inline const QString kRemoveLink = QStringLiteral("Remove link");
inline const QString kShowURL = QStringLiteral("Show URL");

// The title a chip's text becomes when its link is removed: the chip's own
// title, else the title of the thought it links to (without " · in Trash";
// an unavailable thought gives the fallback title), else the fetched page
// title, else the fallback title. Never the chip's decoration.
using TitleLookup = std::function<std::optional<QString>(const QString& url)>;
QString removedChipText(const LinkMention& mention, const TitleLookup& localTitle, const TitleLookup& fetchedTitle);

bool canEditLinks(const BlockTextView& view);

// The whole text links inside `range` that may become chips: no chip, no
// line feed, wholly inside, in text order.
std::vector<TextRange> compactLinkRanges(const BlockTextView& view, TextRange range);
bool containsLinkToken(const BlockTextView& view, TextRange range);

void applyTextLink(BlockTextView& view, const QString& url, TextRange range);
// `targets` none: the links compactLinkRanges finds. All are checked before
// any changes.
void showTitles(BlockTextView& view, TextRange range, const std::optional<std::vector<TextRange>>& targets);
// Replaces `range` by a chip; no undo step of its own.
bool replaceValidatedLink(BlockTextView& view, TextRange range, const LinkMention& mention);
void changeLink(BlockTextView& view, TextRange range, const QString& url, const std::optional<QString>& label,
                bool compact);
void removeLink(BlockTextView& view, TextRange range, bool showURL, const TitleLookup& localTitle = {},
                const TitleLookup& fetchedTitle = {});

} // namespace EditorLinkEditing

} // namespace velmora
