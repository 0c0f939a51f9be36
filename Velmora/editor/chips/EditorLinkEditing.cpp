/*
 * Turns user commands on links into text edits. The commands that open an undo step share one
 * course: refuse through canEditLinks() and the range check, validate the address where one is
 * given, dismiss the link popover, then change attributes or characters inside asOneStep(). A text
 * link is a set of attributes on visible characters, while a chip is one placeholder character
 * carrying a LinkMention. replaceValidatedLink() is the single place that writes a chip, and
 * showTitles() and changeLink() call it from within their own step. The automaticLink and
 * linkDisabled marks set or cleared here steer the later passes of EditorLinks::detect().
 */
#include "Velmora/editor/chips/EditorLinkEditing.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/LinkDetector.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"

#include "core/foundation/JsonCoding.h"
#include "core/interchange/LinkAddress.h"

namespace velmora::EditorLinkEditing {

namespace link_editing {

// At least one character is required because the edits copy the attributes found at
// range.location.
bool inside(const BlockTextView& view, TextRange range) {
  return range.location >= 0 && range.length >= 1 && range.end() <= view.editorText().length();
}

EditorInk linkInk() {
  return EditorInk::of(EditorInk::Role::secondaryLabel);
}

// One undo step labelled `label` (or a part of the enclosing batch).
void asOneStep(BlockTextView& view, const QString& label, const std::function<void()>& change) {
  // The owner is used without a null test: callers come here only after canEditLinks() has found
  // one.
  BlockEditorCoordinator* editor = view.owner();
  view.input().labelledBatch(label, [&] {
    editor->nextEditLabel = label;
    change();
  });
}

// Called after the EditingGroup of the change has closed but still inside the labelled batch, so
// the report belongs to the same step.
void finishChange(BlockTextView& view) {
  BlockEditorCoordinator* editor = view.owner();
  editor->textDidChange();
}

} // namespace link_editing

// The sources are tried in order and the first that answers wins. The unavailable marker is
// compared before the suffix is cut, since it is a notice and not a title to be shown as text.
QString removedChipText(const LinkMention& mention, const TitleLookup& localTitle, const TitleLookup& fetchedTitle) {
  if (mention.title && !mention.title->isEmpty()) return *mention.title;
  if (localTitle) {
    if (std::optional<QString> local = localTitle(mention.url)) {
      if (*local == LinkTargets::kUnavailableThought) return mention.fallbackTitle();
      if (local->endsWith(LinkTargets::kTrashSuffix)) local->chop(LinkTargets::kTrashSuffix.size());
      return *local;
    }
  }
  if (fetchedTitle)
    if (std::optional<QString> fetched = fetchedTitle(mention.url); fetched && !fetched->isEmpty()) return *fetched;
  return mention.fallbackTitle();
}

bool canEditLinks(const BlockTextView& view) {
  // The null test has to stay first, as the store and content questions go through the owner.
  const BlockEditorCoordinator* editor = view.owner();
  return editor && !view.isReadOnly() && !view.hasMarkedText() && !editor->store().readOnly() &&
         editor->hasCurrentStoredContent();
}

bool containsLinkToken(const BlockTextView& view, TextRange range) {
  bool found = false;
  view.editorText().forEachRun(EditorKey::linkMention, range, [&](const QVariant& value, TextRange) {
    // The walk ends at the first valid value; going on would let a later run without a chip
    // overwrite the result.
    found = value.isValid();
    return !found;
  });
  return found;
}

std::vector<TextRange> compactLinkRanges(const BlockTextView& view, TextRange range) {
  std::vector<TextRange> found;
  const DocumentEditorText& text = view.editorText();
  if (range.location < 0 || range.end() > text.length()) return found;
  text.forEachRun(EditorKey::link, range, [&](const QVariant& value, TextRange run) {
    if (!value.isValid()) return true;
    const std::optional<TextRange> whole = const_cast<BlockTextView&>(view).input().pointer().linkRange(run.location);
    // A link that is only partly selected is left out: for a link at {10, 20} and a selection
    // starting at 15, the run {15, 15} differs from the whole link.
    if (!whole || *whole != run) return true;
    if (EditorLinks::mention(text, run.location)) return true;
    if (text.text(run).contains(u'\n') || text.text(run).contains(QChar::ParagraphSeparator)) return true;
    found.push_back(run);
    return true;
  });
  return found;
}

void applyTextLink(BlockTextView& view, const QString& url, TextRange range) {
  if (!canEditLinks(view) || !link_editing::inside(view, range) || containsLinkToken(view, range)) return;
  // The address is parsed before the popover is dismissed, so a refused one has no effect at all.
  const std::optional<LinkURL> address = LinkAddress::url(url);
  if (!address) return;
  view.owner()->neighbours().dismissLinkPopover();
  DocumentEditorText& text = view.editorText();
  link_editing::asOneStep(view, kAddLink, [&] {
    {
      EditingGroup group(text);
      // With automaticLink left on, the next detect() would take this link for one of its own and
      // strip it. The linkDisabled mark of an earlier removal goes as well, since the range is a
      // link again.
      text.removeAttribute(range, EditorKey::automaticLink);
      text.removeAttribute(range, EditorKey::linkDisabled);
      text.addAttributes(range, {{EditorKey::link, address->absoluteString()},
                                 {EditorKey::underlineStyle, 1},
                                 {EditorKey::underlineColor, QVariant::fromValue(link_editing::linkInk())}});
    }
    link_editing::finishChange(view);
  });
  view.viewport()->update();
}

// Range, address and encoding are checked before the first change, so false means the text is
// untouched. Whether the view may be edited is for the caller to establish beforehand, and the
// owner must exist.
bool replaceValidatedLink(BlockTextView& view, TextRange range, const LinkMention& mention) {
  if (!link_editing::inside(view, range) || !LinkAddress::url(mention.url)) return false;
  const auto bytes = encodeJson(mention);
  if (!bytes) return false;
  DocumentEditorText& text = view.editorText();
  EditorAttributes carried = text.attributes(range.location);
  // linkMention and toolTip are not in this list because both are set anew below; the rest would
  // otherwise pass from the old text to the chip.
  for (const EditorKey key :
       {EditorKey::dateMention, EditorKey::attachment, EditorKey::automaticLink, EditorKey::linkDisabled,
        EditorKey::link, EditorKey::underlineStyle, EditorKey::underlineColor, EditorKey::codePlaceholder})
    carried.remove(key);
  EditorObject chip;
  chip.kind = EditorObject::Kind::linkChip;
  chip.link = mention;
  chip.completed = EditorValueReading::isTrue(carried, EditorKey::blockChecked);
  carried.set(EditorKey::attachment, QVariant::fromValue(chip));
  carried.set(EditorKey::linkMention, *bytes);
  carried.set(EditorKey::toolTip, mention.url);
  BlockEditorCoordinator* editor = view.owner();
  {
    EditingGroup group(text);
    text.replace(range, AttributedText(LinkMention::character(), carried));
  }
  // The chip is one character whatever the length of the range was, so the caret behind it is at
  // location + 1.
  editor->setSelectedRange({range.location + 1, 0});
  editor->textDidChange();
  editor->synchronizeTypingAttributes();
  return true;
}

void showTitles(BlockTextView& view, TextRange range, const std::optional<std::vector<TextRange>>& targets) {
  if (!canEditLinks(view) || !link_editing::inside(view, range)) return;
  const std::vector<TextRange> candidates = targets ? *targets : compactLinkRanges(view, range);
  if (candidates.empty()) return;
  const DocumentEditorText& text = view.editorText();
  qsizetype previousEnd = range.location;
  for (const TextRange candidate : candidates) {
    // Targets must be in text order, without overlap and inside the range. In {10, 30}, a target
    // {12, 5} sets previousEnd to 17, so a following {15, 4} refuses the whole call.
    if (candidate.length < 1 || candidate.location < previousEnd || candidate.end() > range.end()) return;
    // A target must be exactly one whole link as the text stands now, which also rejects ranges
    // that an edit has made out of date.
    if (view.input().pointer().linkRange(candidate.location) != candidate) return;
    if (EditorLinks::mention(text, candidate.location)) return;
    previousEnd = candidate.end();
  }
  view.owner()->neighbours().dismissLinkPopover();
  const QString label = candidates.size() == 1 ? kShowLinkTitle : kShowLinkTitles;
  qsizetype end = range.end();
  link_editing::asOneStep(view, label, [&] {
    // Working from the last link to the first keeps the ranges still to be handled valid, because
    // each replacement shortens only the text behind them.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      const TextRange candidate = *it;
      const std::optional<QString> linked = view.input().pointer().linkURL(candidate);
      const std::optional<LinkURL> address = linked ? LinkAddress::url(*linked) : std::nullopt;
      if (!address) continue;
      const QString shown = view.editorText().text(candidate);
      // Text that is merely an address is not stored as a title, which leaves removedChipText()
      // free to use a local or fetched title later.
      const std::optional<QString> title = isWholeAddress(shown) ? std::nullopt : std::optional(shown);
      // Each link shrinks to one character. With a range ending at 40 and links of 8 and 5
      // characters, end becomes 40 - 4 - 7 = 29.
      if (replaceValidatedLink(view, candidate, LinkMention{address->absoluteString(), title}))
        end -= candidate.length - 1;
    }
  });
  BlockEditorCoordinator* editor = view.owner();
  // Each replacement put the caret behind its own chip, the last one behind the first chip, so the
  // caret is set once more to the end of the shortened range.
  editor->setSelectedRange({std::min(view.editorText().length(), end), 0});
  editor->synchronizeTypingAttributes();
}

void changeLink(BlockTextView& view, TextRange range, const QString& url, const std::optional<QString>& label,
                bool compact) {
  if (!canEditLinks(view) || !link_editing::inside(view, range)) return;
  const std::optional<LinkURL> address = LinkAddress::url(url);
  if (!address) return;
  view.owner()->neighbours().dismissLinkPopover();
  link_editing::asOneStep(view, kEditLink, [&] {
    if (compact) {
      // No finishChange() follows here, since replaceValidatedLink() reports the change itself.
      replaceValidatedLink(view, range, LinkMention{address->absoluteString(), label});
      return;
    }
    DocumentEditorText& text = view.editorText();
    const QString current = text.text(range);
    const std::optional<QString> old = view.input().pointer().linkURL(range);
    const std::vector<DetectedLink> detected = detectLinks(current);
    // Both addresses are brought to the form LinkAddress::url gives, so a mere difference in
    // spelling does not count; one it cannot parse is compared as written.
    const auto normalised = [](const std::optional<QString>& link) -> std::optional<QString> {
      if (!link) return std::nullopt;
      const std::optional<LinkURL> parsed = LinkAddress::url(*link);
      return parsed ? parsed->absoluteString() : *link;
    };
    // The detected link must cover the text from end to end: one starting at 4, behind some other
    // word, does not make the text an address.
    const bool whole = !detected.empty() && detected.front().start == 0 && detected.front().length == current.size();
    const bool showsOwnAddress = whole && normalised(detected.front().url) == normalised(old);
    // A link that shows its own address follows the new address unless the user typed a different
    // label. Any other link keeps its text unless a label is given.
    QString next;
    if (showsOwnAddress)
      next = !label || *label == current ? address->absoluteString() : *label;
    else
      next = label.value_or(current);
    // With the text unchanged only attributes are edited. A replacement would give every character
    // the formatting of the first, so a bold word in the middle of the link would lose its weight.
    if (next == current) {
      EditingGroup group(text);
      text.removeAttribute(range, EditorKey::automaticLink);
      text.removeAttribute(range, EditorKey::linkDisabled);
      text.addAttributes(range, {{EditorKey::link, address->absoluteString()},
                                 {EditorKey::underlineStyle, 1},
                                 {EditorKey::underlineColor, QVariant::fromValue(link_editing::linkInk())}});
    } else {
      EditorAttributes carried = text.attributes(range.location);
      carried.remove(EditorKey::automaticLink);
      carried.remove(EditorKey::linkDisabled);
      carried.set(EditorKey::link, address->absoluteString());
      carried.set(EditorKey::underlineStyle, 1);
      carried.set(EditorKey::underlineColor, QVariant::fromValue(link_editing::linkInk()));
      EditingGroup group(text);
      text.replace(range, AttributedText(next, carried));
      view.owner()->setSelectedRange({range.location + next.size(), 0});
    }
    link_editing::finishChange(view);
  });
}

void removeLink(BlockTextView& view, TextRange range, bool showURL, const TitleLookup& localTitle,
                const TitleLookup& fetchedTitle) {
  if (!canEditLinks(view) || !link_editing::inside(view, range)) return;
  view.owner()->neighbours().dismissLinkPopover();
  DocumentEditorText& text = view.editorText();
  const std::optional<LinkMention> chip = EditorLinks::mention(text, range.location);
  link_editing::asOneStep(view, showURL ? kShowURL : kRemoveLink, [&] {
    if (!chip) {
      {
        EditingGroup group(text);
        text.removeAttribute(range, EditorKey::link);
        text.removeAttribute(range, EditorKey::automaticLink);
        EditorLinks::clearLinkUnderline(text, range);
        // Text that still reads as an address would become a link again at the next detect(); this
        // mark makes it pass over the range.
        text.addAttributes(range, {{EditorKey::linkDisabled, true}});
      }
      link_editing::finishChange(view);
      return;
    }
    const QString next = showURL ? chip->url : removedChipText(*chip, localTitle, fetchedTitle);
    EditorAttributes carried = text.attributes(range.location);
    for (const EditorKey key :
         {EditorKey::linkMention, EditorKey::attachment, EditorKey::link, EditorKey::automaticLink, EditorKey::toolTip,
          EditorKey::underlineStyle, EditorKey::underlineColor})
      carried.remove(key);
    if (showURL) {
      // If the stored address no longer parses, the URL is still written out, but without link
      // attributes.
      if (const std::optional<LinkURL> address = LinkAddress::url(chip->url)) {
        carried.set(EditorKey::link, address->absoluteString());
        carried.set(EditorKey::underlineStyle, 1);
        carried.set(EditorKey::underlineColor, QVariant::fromValue(link_editing::linkInk()));
      }
    } else {
      // The title may itself look like an address, so detection is switched off here too. The
      // underline was removed with the link's and is put back only where the user had set one.
      carried.set(EditorKey::linkDisabled, true);
      if (EditorValueReading::isTrue(carried, EditorKey::inlineUnderline)) carried.set(EditorKey::underlineStyle, 1);
    }
    {
      EditingGroup group(text);
      text.replace(range, AttributedText(next, carried));
    }
    view.owner()->setSelectedRange({range.location + next.size(), 0});
    link_editing::finishChange(view);
  });
}

} // namespace velmora::EditorLinkEditing
