#pragma once
// Turns the highlighter's markup (text with nested `span` elements whose
// `class` names a scope) into tokens over the source it was made from.
//
// The markup is read as XML inside "<code>" … "</code>". Text takes the class
// of its innermost span that has a non-empty one (a span without a class
// passes on its parent's); text outside any classed span only advances the
// offsets. Character references count as the characters they stand for.
// When the markup is not well-formed, or its text differs from `original`
// (XML turns a carriage return into a line feed, so a source holding one
// never matches), the result is empty. Pure.

#include "Velmora/blocks/CodeToken.h"

namespace velmora::CodeTokenParser {

CodeTokens parse(const QString& markup, const QString& original);

} // namespace velmora::CodeTokenParser
