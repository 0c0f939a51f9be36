#pragma once
// The customisation point of JSON coding; specialisations live next to records.

namespace velmora {

template <class T, class Enable = void>
struct JsonCoding;

} // namespace velmora
