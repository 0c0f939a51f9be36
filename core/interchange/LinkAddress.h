#pragma once
// The one gate through which text becomes a link target: typed and pasted
// addresses, HTML hrefs, Markdown destinations, link chips and internal links.
//
// url() accepts exactly four kinds of address, after trimming white space and
// line breaks from both ends:
// - web: scheme "http" or "https" (any case) with a non-empty host;
// - e-mail: scheme "mailto" (any case) with "@" after "mailto:";
// - internal thought link: "velmora://thought/<UUID>";
// - internal import link: "velmora://import/<UUID>/<64 lower-case hex digits>";
// internal links (scheme in any case, host exactly as shown) with no user,
// password, port, query or fragment. Everything else is refused: empty text,
// text with white space inside, text the URL parser cannot read, text without
// a scheme, and every other scheme (file, javascript, data, ...). An accepted
// address is returned as parsed from the trimmed text (see LinkURL).
//
// domain() is the short place label of a link text: the text itself when url()
// refuses it, "Velmora" or "Imported file · this computer" for internal links, else
// the host without a leading "www." (or "Email" when there is no host).

#include "core/interchange/LinkURL.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora::LinkAddress {

std::optional<LinkURL> url(QStringView text);

QString domain(QStringView text);

} // namespace velmora::LinkAddress
