#pragma once
// The title of a web page from the first bytes of its HTML (up to "</head>"):
// the "og:title" meta property, else "twitter:title", else the <title>
// element, normalised as chips show titles (LinkTitleText). The bytes are
// decoded in the charset the response header names, else the one a <meta>
// in the first 1024 bytes names, else UTF-8; a charset nobody knows gives no
// title, and so does a head nested absurdly deep (checked before parsing).
//
// Pure and blocking: the fetcher runs it off the GUI thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmora {

// The charset a <meta charset> or <meta http-equiv content="...; charset=">
// among the first 1024 bytes names, lower case.
std::optional<QByteArray> metaCharset(QByteArrayView head);

// The bytes as text in `charset` (any label ICU knows); nothing for an
// unknown label. Malformed sequences become U+FFFD.
std::optional<QString> decodeCharset(QByteArrayView bytes, const QByteArray& charset);

std::optional<QString> pageTitle(QByteArrayView head, const std::optional<QByteArray>& headerCharset);

} // namespace velmora
