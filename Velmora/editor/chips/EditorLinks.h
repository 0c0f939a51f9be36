#pragma once
// Links in the editor's text, as attributes: finding automatic links again
// after every change, reading the link chip at a position, keeping chip
// attributes on chips only, and taking link underlining off a range without
// losing the user's own underline.
//
// Automatic links carry the automatic-link marker and are never stored: the
// text is searched again after every change (the caret's paragraph) and when
// a thought is shown (the whole text). Text the user unlinked, code, inline
// code, chips and links the user made are never linked automatically.

#include "Velmora/editor/document/EditorText.h"

#ifndef Q_MOC_RUN
#include "core/model/LinkMention.h"
#endif

#include <optional>

namespace velmora::EditorLinks {

// The chip at `at`: its "VelmoraLinkMention" JSON when it decodes.
std::optional<LinkMention> mention(const EditorText& text, qsizetype at);

// Removes the link underline over `range` and puts single underline back
// where the user underlined.
void clearLinkUnderline(EditorText& text, TextRange range);

// Re-marks the automatic links of `range` (the whole text when none).
// Attributes only: the characters never change.
void detect(EditorText& text, std::optional<TextRange> range = std::nullopt);

// Strips chip attributes from the characters of `range` that are not chips
// (text typed beside a chip inherits them).
void cleanTokenAttributes(EditorText& text, TextRange range);

// What the editor runs on a changed paragraph: clean, then detect.
void refresh(EditorText& text, TextRange paragraph);

} // namespace velmora::EditorLinks
