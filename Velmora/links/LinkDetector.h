#pragma once
// Finds the addresses in a run of typed or pasted text: explicit http, https
// and mailto addresses, hosts starting with "www.", bare domains whose
// top-level domain is public ("example.com/page"), and e-mail addresses (which
// become "mailto:" links). Punctuation after an address and closing brackets
// that open nowhere inside it are left out of the link ("(see example.com)."
// links "example.com"). Only what LinkAddress::url accepts is reported, so
// other schemes (ftp, file, javascript) stay text.
//
// Pure and allocation-light: it runs over the caret's paragraph after every
// keystroke.

#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

struct DetectedLink {
  qsizetype start = 0;  // UTF-16 offset in the scanned text
  qsizetype length = 0; // UTF-16 units
  QString url;          // as detected: "http://" added to bare hosts, "mailto:" to e-mail addresses

  friend bool operator==(const DetectedLink&, const DetectedLink&) = default;
};

std::vector<DetectedLink> detectLinks(QStringView text);

// The first address of `text`, when it starts at 0 and covers all of it: the
// visible text of a link is then its own address.
bool isWholeAddress(QStringView text);

} // namespace velmora
