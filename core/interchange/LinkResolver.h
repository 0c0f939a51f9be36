#pragma once
// How a caller of the HTML and Markdown readers rewrites the addresses of
// links, images and media as they are read (the Notion import maps paths in
// its export; paste passes none). Returning nothing keeps the address as
// written. An empty function stands for no resolver.

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

using LinkResolver = std::function<std::optional<QString>(const QString& address)>;

// The resolver's answer for the address, or the address itself.
inline QString resolvedAddress(const LinkResolver& resolve, const QString& address) {
  if (resolve) {
    if (std::optional<QString> replaced = resolve(address)) return *replaced;
  }
  return address;
}

} // namespace velmora
