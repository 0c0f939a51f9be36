#pragma once
// The clipboard HTML of a list of blocks: ordinary HTML for other programs
// (paragraphs, headings, nested lists, tables, figures) plus "data-velmora-"
// attributes where plain HTML has no equivalent, so the HTML reader gets the
// same blocks back.
//
// API:
//   QString writeHTML(std::span<const Block> blocks, const InterchangeOptions& options = {});
//   (inline HTML and escaping: HtmlInlineWriter.h)
//
// Format: "<meta charset=\"utf-8\"><div>" + the blocks + "</div>", with no
// line breaks or indentation added. Indents count relative to the smallest
// indent among the blocks, capped at 32 for nesting.
// - bullet and todo items go into <ul>, numbered items into <ol> (with
//   start="n" when the first ordinal is not 1); an item's </li> waits for the
//   next item or the list's end, so deeper blocks land inside it; a jump of
//   several levels opens plain <ul><li> in between; a todo starts with
//   <input type="checkbox" disabled[ checked]>.
// - other blocks close the lists deeper than themselves and sit in as many
//   <div class="indented"> as their indent exceeds the open lists.
// - <p>, <h1>..<h3>, <blockquote>, <aside> (callout), <details open><summary>
//   (toggle, with its descendants written whole inside), <pre><code
//   class="language-x"> (code text escaped, U+2028 kept), <hr>, <table> with
//   an optional <colgroup> and th/td cells, <figure data-velmora-media=...>
//   for media and bookmarks, and data-velmora-equation / -contents divs.
// Pure; never fails.

#include "core/interchange/InterchangeOptions.h"
#include "core/model/Block.h"

#include <QString>

#include <span>

namespace velmora {

QString writeHTML(std::span<const Block> blocks, const InterchangeOptions& options = {});

} // namespace velmora
