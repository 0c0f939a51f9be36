#pragma once
// An icon whose pictures are made the first time it is asked for one (or
// for its sizes), not when it is made: a window builds many buttons whose
// icons are replaced or never shown before its first paint. Once made, it
// answers exactly as the icon `make` returns; before, it says it is not
// null, so `make` must not return a null icon. GUI thread only.

#include <QIcon>

#include <functional>

namespace velmora {

QIcon deferredIcon(std::function<QIcon()> make);

} // namespace velmora
