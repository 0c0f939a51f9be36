#pragma once
// A styled range of a block's (or a table cell's) text. start and length count
// UTF-16 code units (QString indexes). A chip is the character U+FFFC covered
// by a mark of length 1 that carries a dateMention or a linkMention. Nothing
// here checks a mark against its text.
//
// JSON: keys are the field names; "start", "length", "bold", "italic" and
// "code" always written and required, the rest written only when present.

#include "core/dates/DateMention.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/SharedOptional.h"
#include "core/model/LinkMention.h"
#include "core/model/WritingColor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct TextMark {
  std::int64_t start = 0;
  std::int64_t length = 0;
  // The flags and colours sit together, a byte or two each, so a mark is
  // 80 bytes: a library holds one or more for most blocks.
  bool bold = false;
  bool italic = false;
  bool code = false;
  // Absent and false both mean off for the three optional flags.
  std::optional<bool> linkDisabled;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::optional<WritingColor> color;
  std::optional<WritingColor> highlight;
  std::optional<QString> link;
  // Chips are few among marks: their mentions are held out of line.
  SharedOptional<DateMention> dateMention;
  SharedOptional<LinkMention> linkMention;

  friend bool operator==(const TextMark&, const TextMark&) = default;
};

static_assert(sizeof(TextMark) <= 80, "a mark is held for most blocks: keep it small");

template <>
struct JsonCoding<TextMark> {
  static TextMark read(const JsonValue& v);
  static void write(JsonWriter& w, const TextMark& mark);
};

} // namespace velmora
