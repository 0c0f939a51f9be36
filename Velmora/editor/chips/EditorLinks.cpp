/*
 * Keeps link attributes in step with the characters under them. refresh() first takes chip data
 * off characters that are no placeholder, then has detect() drop the automatic links of the
 * paragraph and mark those the text now contains. Both collect their ranges before changing
 * anything, then edit within one EditingGroup. Links without the automaticLink mark are left alone
 * by detect().
 */
#include "Velmora/editor/chips/EditorLinks.h"

#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/links/LinkDetector.h"

#include "core/interchange/LinkAddress.h"

#include <vector>

namespace velmora::EditorLinks {

namespace read = EditorValueReading;

namespace editor_links {

constexpr QChar kPlaceholder(0xFFFC);

// Links and user underlines share underlineStyle, so removing a link's underline also removes the
// user's. inlineUnderline remembers the user's choice, and the style is set again from it.
void restoreUserUnderline(EditorText& text, TextRange range) {
  std::vector<TextRange> underlined;
  text.forEachRun(EditorKey::inlineUnderline, range, [&](const QVariant& value, TextRange run) {
    if (value.isValid() && value.toBool()) underlined.push_back(run);
    return true;
  });
  for (const TextRange run : underlined) text.addAttributes(run, {{EditorKey::underlineStyle, 1}});
}

// Code, existing links, chips of both kinds and ranges whose link was removed by hand are not to
// be linked automatically.
bool blocksDetection(const EditorAttributes& attributes) {
  return read::string(attributes, EditorKey::blockKind) == u"code" || attributes.contains(EditorKey::link) ||
         attributes.contains(EditorKey::linkMention) || attributes.contains(EditorKey::dateMention) ||
         read::isTrue(attributes, EditorKey::inlineCode) || read::isTrue(attributes, EditorKey::linkDisabled);
}

} // namespace editor_links

// The attribute alone decides here, not the character; cleanTokenAttributes() is what takes it off
// ordinary text.
std::optional<LinkMention> mention(const EditorText& text, qsizetype at) {
  if (at < 0 || at >= text.length()) return std::nullopt;
  const EditorAttributes attributes = text.attributes(at);
  return read::decoded<LinkMention>(attributes.find(EditorKey::linkMention));
}

void clearLinkUnderline(EditorText& text, TextRange range) {
  text.removeAttribute(range, EditorKey::underlineStyle);
  text.removeAttribute(range, EditorKey::underlineColor);
  editor_links::restoreUserUnderline(text, range);
}

void detect(EditorText& text, std::optional<TextRange> range) {
  const TextRange scope = range.value_or(TextRange{0, text.length()});
  if (scope.length <= 0 || scope.location < 0 || scope.end() > text.length()) return;

  std::vector<TextRange> stale;
  text.forEachRun(EditorKey::automaticLink, scope, [&](const QVariant& value, TextRange run) {
    if (value.isValid()) stale.push_back(run);
    return true;
  });
  const QString characters = text.text(scope);
  const std::vector<DetectedLink> found = detectLinks(characters);
  if (stale.empty() && found.empty()) return;

  EditingGroup group(text);
  // Old automatic links must go before the new ones are tested: their link attribute would make
  // blocksDetection() refuse the same address again.
  for (const TextRange run : stale) {
    for (const EditorKey key :
         {EditorKey::link, EditorKey::automaticLink, EditorKey::underlineStyle, EditorKey::underlineColor})
      text.removeAttribute(run, key);
    editor_links::restoreUserUnderline(text, run);
  }
  for (const DetectedLink& link : found) {
    // Detected positions count from the start of the scope: in a scope at 20, a link at 4 with
    // length 11 becomes {24, 11}.
    const TextRange at{scope.location + link.start, link.length};
    bool blocked = false;
    text.forEachRun(at, [&](const EditorAttributes& attributes, TextRange) {
      // One blocked run rejects the whole address, so a link is never set on just a part of it.
      blocked = editor_links::blocksDetection(attributes);
      return !blocked;
    });
    if (blocked) continue;
    text.addAttributes(
        at, {{EditorKey::link, link.url},
             {EditorKey::automaticLink, true},
             {EditorKey::underlineStyle, 1},
             {EditorKey::underlineColor, QVariant::fromValue(EditorInk::of(EditorInk::Role::secondaryLabel))}});
  }
}

void cleanTokenAttributes(EditorText& text, TextRange range) {
  if (range.length <= 0 || range.location < 0 || range.end() > text.length()) return;
  std::vector<TextRange> stretches;
  text.forEachRun(EditorKey::linkMention, range, [&](const QVariant& value, TextRange run) {
    if (!value.isValid()) return true;
    const QString characters = text.text(run);
    qsizetype start = -1;
    // The loop runs one step past the last character to close a stretch that reaches the end. For
    // a run at 10 holding two letters, a placeholder and a letter, it gives {10, 2} and {13, 1}.
    for (qsizetype i = 0; i <= characters.size(); ++i) {
      const bool chip = i < characters.size() && characters[i] == editor_links::kPlaceholder;
      const bool end = i == characters.size();
      if (!chip && !end && start < 0) start = i;
      if ((chip || end) && start >= 0) {
        stretches.push_back({run.location + start, i - start});
        start = -1;
      }
    }
    return true;
  });
  if (stretches.empty()) return;
  EditingGroup group(text);
  for (const TextRange stretch : stretches) {
    for (const EditorKey key : {EditorKey::linkMention, EditorKey::attachment, EditorKey::link, EditorKey::toolTip})
      text.removeAttribute(stretch, key);
    clearLinkUnderline(text, stretch);
  }
}

void refresh(EditorText& text, TextRange paragraph) {
  // Cleaning comes first because leftover linkMention or link attributes would block detection on
  // text that is no longer a chip.
  cleanTokenAttributes(text, paragraph);
  detect(text, paragraph);
}

} // namespace velmora::EditorLinks
