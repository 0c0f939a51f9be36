#pragma once
// The customisation point of JSON coding, for headers that only declare a
// record's coding (its read and write live in the record's .cpp); whoever
// encodes or decodes includes JsonCoding.h.

namespace velmora {

template <class T, class Enable = void>
struct JsonCoding;

class JsonValue;
class JsonWriter;

} // namespace velmora
