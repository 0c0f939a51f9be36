#pragma once
// Find in writing: every occurrence of a phrase in a list of blocks (the
// blocks an editor shows, in order), ignoring case and diacritics. Chips are
// found by what they read (a date by its label, a link by its title and
// address); an occurrence inside a chip's words is the chip's one character.
// A table is searched cell by cell in a flat coordinate space: rows laid out
// one after another, each filled up with empty cells to the widest row, and
// every cell taking its length plus one separator position.
// Code blocks are searched as stored (their chips are not read); dividers and
// embedded kinds (media, bookmarks, equations, contents) never match.
// Ranges count UTF-16 units of the stored text. Pure; never fails.

#include "core/model/Block.h"

#include <QString>

#include <span>
#include <vector>

namespace velmora {

// Half-open range of UTF-16 positions (the editor's text ranges too).
struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;

  qsizetype end() const { return location + length; }
  bool isEmpty() const { return length == 0; }
  bool contains(qsizetype at) const { return at >= location && at < end(); }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

namespace WritingFind {

struct Match {
  QString blockID;
  TextRange range;

  friend bool operator==(const Match&, const Match&) = default;
};

// Matches in document order: block by block, then by position (for a table,
// cell by cell, row by row). Occurrences never overlap. An empty or blank
// query finds nothing.
std::vector<Match> matches(std::span<const Block> blocks, const QString& query);

} // namespace WritingFind

} // namespace velmora
