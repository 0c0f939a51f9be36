/*
 * Renders a thought's writing once and reuses it until update() finds that thought touched.
 * update() has to see a library before writing() reads from it, because its diff against the held
 * copy is what drops stale text.
 */
#include "Velmora/intelligence/NamingTextCache.h"

#include "Velmora/intelligence/IndexItems.h"

#include "core/model/ReadableText.h"

namespace velmora::naming {

void NamingTextCache::update(const Collection& library) {
  rendered_ = 0;
  if (!library_) {
    library_ = library;
    return;
  }
  const QSet<QString> touched = indexItems::touchedThoughts(*library_, library);
  for (const QString& id : touched) texts_.remove(id);
  library_ = library;
}

QString NamingTextCache::writing(const Collection& library, const Thought& thought) {
  if (const auto kept = texts_.constFind(thought.id); kept != texts_.constEnd()) return *kept;
  ++rendered_;
  QString text = velmora::text(library, ContentRef::thought(thought.id));
  // A text built from other thoughts can change while its own thought is untouched, so the diff
  // would miss it.
  if (!indexItems::readsOtherThoughts(library, thought)) texts_.insert(thought.id, text);
  return text;
}

} // namespace velmora::naming
