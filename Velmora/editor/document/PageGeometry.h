#pragma once
// Where the writing sits on an editor's page: the side inset (the writing
// column is centred and at most 724 points wide once the page is wider than
// 820), the gutter beside it for the block handles, the writing width, and
// how wide the document must be when a table is wider than the writing
// column (the page then scrolls sideways). Pure.

namespace velmora {

struct PageOptions {
  bool compact = false;
  // Task rows use their whole width: no inset, no gutter.
  bool taskRow = false;
  double topInset = 36;

  friend bool operator==(const PageOptions&, const PageOptions&) = default;
};

struct PageGeometry {
  double horizontalInset = 0;
  double verticalInset = 0;
  double gutter = 0;
  double writingWidth = 0;
  // The document's width: the page's, or wider for a wide table.
  double documentWidth = 0;
  bool horizontalScroller = false;

  friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

// `contentWidth` is the page's visible width; `tableWidth` what the widest
// table needs (the writing width when there is none).
PageGeometry pageGeometry(const PageOptions& options, double contentWidth, double tableWidth = 0);

// The top inset a page takes when none is given.
double defaultTopInset(bool compact);

} // namespace velmora
