#pragma once
// The key under which two titles count as the same title. White-space runs
// (TextTrim's white space and line breaks) become one space and the ends
// lose theirs; case and width are folded (full Unicode case folding; a
// full-width or half-width form becomes its ordinary form); everything else
// stays significant, diacritics included, so "Café" and "Cafe" differ.
// Canonically equivalent spellings give the same key (the key is NFC).
//
// This is not foldForSearch: search also drops diacritics. ASCII titles take
// a fast path that only lowers A-Z.

#include <QString>
#include <QStringView>

namespace velmora {

QString titleKey(QStringView title);
// The same key written over `key`, whose room is kept: keying many titles
// in one buffer makes no allocation for each ASCII one.
void titleKeyInto(QStringView title, QString& key);

} // namespace velmora
