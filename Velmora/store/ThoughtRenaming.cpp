/*
 * Gives a thought a user-chosen title in one commit. renameThought trims the title and puts it
 * through acceptableThoughtName, the same test the dialog uses, before it looks up the thought.
 */
#include "Velmora/store/ThoughtRenaming.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"

#include "core/foundation/TextTrim.h"

namespace velmora {

namespace {

bool holdsLineBreak(QStringView text) {
  for (QChar c : text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)) return true;
  return false;
}

} // namespace

bool acceptableThoughtName(QStringView text) {
  // Trimming comes first, so only a line break left within the name refuses it.
  const QString trimmed = trimmedWhitespace(text);
  return !trimmed.isEmpty() && !holdsLineBreak(trimmed);
}

bool renameThought(AppStore& store, const QString& thoughtID, const QString& title) {
  const QString trimmed = trimmedWhitespace(title);
  if (store.readOnly() || !acceptableThoughtName(trimmed)) return false;
  const Thought* thought = store.archive().collection.thoughts.find(thoughtID);
  if (!thought || thought->trashed) return false;
  // An unset mark counts as not chosen, so an equal title still goes on to the commit that sets
  // it.
  if (thought->title == trimmed && thought->titleIsUserChosen.value_or(false)) return true;
  ContentTransaction transaction{QStringLiteral("Rename thought"), std::nullopt, std::nullopt, true, true};
  commitContentChange(store, transaction, [&](Collection& library) {
    // Looked up again because the pointer above belongs to the store's library, not to the one
    // being edited.
    const Thought* stored = library.thoughts.find(thoughtID);
    if (!stored) return;
    Thought renamed = *stored;
    renamed.title = trimmed;
    renamed.titleIsUserChosen = true;
    library.thoughts.set(thoughtID, std::move(renamed));
  });
  return true;
}

} // namespace velmora
