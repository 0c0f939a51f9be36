/*
 * Turns the text of a selector into nested HtmlSelector values by recursive descent, with one
 * position that only moves forward. selector() splits the text at commas, complexSelector() reads
 * a chain of compounds and the combinators between them, and compound() reads one tag with its
 * class and attribute tests. An empty optional from a lower level is passed straight up, so one
 * malformed part rejects the whole text.
 */
#include "core/import/HtmlSelector.h"

#include <cstdlib>

namespace velmora {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<HtmlSelector> selector() {
    HtmlSelector result;
    for (;;) {
      auto complex = complexSelector();
      if (!complex) return std::nullopt;
      result.alternatives.push_back(std::move(*complex));
      skipSpaces();
      if (at_ == text_.size()) return result;
      if (text_[at_] != ',') return std::nullopt;
      // Another complex selector has to follow the comma: "a," fails in the next round because
      // compound() finds nothing to read.
      ++at_;
    }
  }

private:
  // Only the space character is skipped. A tab or line break belongs to no rule here and makes the
  // parse fail.
  void skipSpaces() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

  // May return an empty view without moving; each caller decides whether that is an error.
  std::string_view name() {
    const std::size_t start = at_;
    while (at_ < text_.size() && isNameCharacter(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  // "td.Name[HREF]" gives tag "td", class "Name" and attribute "href". A tag may be left out, but
  // a compound with no part at all is refused, which also catches a combinator with nothing after
  // it.
  std::optional<HtmlCompoundSelector> compound() {
    HtmlCompoundSelector result;
    result.tag = lower(name());
    bool any = !result.tag.empty();
    while (at_ < text_.size()) {
      if (text_[at_] == '.') {
        ++at_;
        const std::string_view className = name();
        if (className.empty()) return std::nullopt;
        result.classes.emplace_back(className);
      } else if (text_[at_] == '[') {
        ++at_;
        const std::string_view attribute = name();
        if (attribute.empty() || at_ >= text_.size() || text_[at_] != ']') return std::nullopt;
        ++at_;
        result.attributes.push_back(lower(attribute));
      } else {
        break;
      }
      any = true;
    }
    if (!any) return std::nullopt;
    return result;
  }

  std::optional<HtmlComplexSelector> complexSelector() {
    skipSpaces();
    auto first = compound();
    if (!first) return std::nullopt;
    HtmlComplexSelector result{std::move(*first), {}};
    for (;;) {
      const std::size_t before = at_;
      skipSpaces();
      // Spaces before a comma or the end are only padding: they must not count as a descendant
      // combinator, or "a , b" would fail.
      if (at_ == text_.size() || text_[at_] == ',') return result;
      // Skipped spaces mean descendant unless a symbol follows them, so "a b" is descendant and "a
      // > b" is child.
      HtmlCombinator combinator = HtmlCombinator::descendant;
      if (text_[at_] == '>' || text_[at_] == '~') {
        combinator = text_[at_] == '>' ? HtmlCombinator::child : HtmlCombinator::subsequentSibling;
        ++at_;
        skipSpaces();
      } else if (at_ == before) {
        return std::nullopt; // two compounds without anything between them
      }
      auto next = compound();
      if (!next) return std::nullopt;
      result.steps.emplace_back(combinator, std::move(*next));
    }
  }

  // A view of the caller's text, which must outlive the parser; the results hold their own
  // strings.
  std::string_view text_;
  std::size_t at_ = 0;
};

} // namespace

std::optional<HtmlSelector> HtmlSelector::parse(std::string_view text) {
  return Parser(text).selector();
}

HtmlSelector HtmlSelector::of(std::string_view text) {
  auto selector = parse(text);
  if (!selector) std::abort(); // a constant of the import's own code
  return std::move(*selector);
}

} // namespace velmora
