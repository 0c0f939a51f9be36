#pragma once
// The CSS selectors the Notion import asks of an exported page: a list of
// complex selectors separated by ",", each a chain of compound selectors
// joined by descendant (white space), child (">") or subsequent-sibling ("~")
// combinators; a compound is an optional type name and any number of
// ".class" and "[attribute]" (presence) tests. Type and attribute names are
// compared in lower case, classes exactly.
//
// Selectors are written by the import itself, never taken from a page:
// parse() answers nothing for anything outside this subset.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct HtmlCompoundSelector {
  std::string tag; // empty: any element
  std::vector<std::string> classes;
  std::vector<std::string> attributes;

  friend bool operator==(const HtmlCompoundSelector&, const HtmlCompoundSelector&) = default;
};

enum class HtmlCombinator { descendant, child, subsequentSibling };

struct HtmlComplexSelector {
  HtmlCompoundSelector first;
  // Each step relates its compound to the one before it.
  std::vector<std::pair<HtmlCombinator, HtmlCompoundSelector>> steps;

  friend bool operator==(const HtmlComplexSelector&, const HtmlComplexSelector&) = default;
};

struct HtmlSelector {
  std::vector<HtmlComplexSelector> alternatives;

  static std::optional<HtmlSelector> parse(std::string_view text);
  // For the import's own constant selectors, which always parse.
  static HtmlSelector of(std::string_view text);

  friend bool operator==(const HtmlSelector&, const HtmlSelector&) = default;
};

} // namespace velmora
