#pragma once
// The top-level domains of the public suffix list (Debian's "publicsuffix"
// data, turned into a table when the program is built). A bare "example.com"
// typed in the writing becomes a link only when its last label is one of them,
// so "file.txt" or "version.2" stay text.

#include <QStringView>

#include <span>
#include <string_view>

namespace velmora::PublicSuffixes {

// Lower-case UTF-8, sorted bytewise, without duplicates.
std::span<const std::string_view> topLevelDomains();

// Whether `label` (any case, without dots) is a top-level domain of the list.
bool isTopLevelDomain(QStringView label);

} // namespace velmora::PublicSuffixes
