#pragma once
// What a block is. The raw value is the case name; allCases<BlockKind>() gives
// the 21 kinds in this order. Each kind has a user-facing label, a symbol name
// for menus and pickers, and membership in four classes that the editor, the
// interchange formats and the library operations consult.

#include "core/foundation/RawStrings.h"

#include <QString>

#include <cstdint>

namespace velmora {

// One byte, so that a block keeps its kind, check and indent in eight.
enum class BlockKind : std::uint8_t {
  paragraph,
  heading1,
  heading2,
  heading3,
  bullet,
  numbered,
  todo,
  quote,
  callout,
  toggle,
  code,
  divider,
  table,
  image,
  video,
  audio,
  file,
  pdf,
  bookmark,
  equation,
  contents,
};

template <>
struct RawStrings<BlockKind> {
  static constexpr const char* typeName = "BlockKind";
  static constexpr std::pair<BlockKind, std::string_view> entries[] = {
      {BlockKind::paragraph, "paragraph"}, {BlockKind::heading1, "heading1"}, {BlockKind::heading2, "heading2"},
      {BlockKind::heading3, "heading3"},   {BlockKind::bullet, "bullet"},     {BlockKind::numbered, "numbered"},
      {BlockKind::todo, "todo"},           {BlockKind::quote, "quote"},       {BlockKind::callout, "callout"},
      {BlockKind::toggle, "toggle"},       {BlockKind::code, "code"},         {BlockKind::divider, "divider"},
      {BlockKind::table, "table"},         {BlockKind::image, "image"},       {BlockKind::video, "video"},
      {BlockKind::audio, "audio"},         {BlockKind::file, "file"},         {BlockKind::pdf, "pdf"},
      {BlockKind::bookmark, "bookmark"},   {BlockKind::equation, "equation"}, {BlockKind::contents, "contents"}};
};

// The kind's name as the user sees it ("Text", "Heading 1", "Simple table", …).
QString label(BlockKind kind);
// The platform symbol name shown beside the label ("text.alignleft", …).
QString symbol(BlockKind kind);

// heading1 to heading3.
constexpr bool isHeading(BlockKind kind) {
  return kind == BlockKind::heading1 || kind == BlockKind::heading2 || kind == BlockKind::heading3;
}

// image, video, audio, file and pdf.
constexpr bool isMedia(BlockKind kind) {
  switch (kind) {
  case BlockKind::image:
  case BlockKind::video:
  case BlockKind::audio:
  case BlockKind::file:
  case BlockKind::pdf: return true;
  default: return false;
  }
}

// The media kinds, bookmark, equation and contents.
constexpr bool isEmbedded(BlockKind kind) {
  return isMedia(kind) || kind == BlockKind::bookmark || kind == BlockKind::equation || kind == BlockKind::contents;
}

// The eleven kinds paragraph to code: everything that is neither embedded nor
// a table or a divider.
constexpr bool isText(BlockKind kind) {
  return !isEmbedded(kind) && kind != BlockKind::table && kind != BlockKind::divider;
}

} // namespace velmora
