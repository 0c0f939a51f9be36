/*
 * Builds blocks and single-purpose text marks in one call each, with the mark helpers all starting
 * from span(), which sets the range alone.
 */
#pragma once
// Small builders for blocks and marks in the writer tests.

#include "core/model/Block.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::testing_blocks {

inline Block block(BlockKind kind, QString text = {}, std::int64_t indent = 0, std::vector<TextMark> marks = {}) {
  // Ids are unique within a thread but run on from one test to the next, so a test should not
  // expect a fixed id such as B1.
  static thread_local int counter = 0;
  return Block::make(QStringLiteral("B%1").arg(++counter), kind, std::move(text), std::move(marks), false, indent);
}

inline TextMark span(std::int64_t start, std::int64_t length) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  return mark;
}

inline TextMark bold(std::int64_t start, std::int64_t length) {
  TextMark mark = span(start, length);
  mark.bold = true;
  return mark;
}

inline TextMark italic(std::int64_t start, std::int64_t length) {
  TextMark mark = span(start, length);
  mark.italic = true;
  return mark;
}

inline TextMark linked(std::int64_t start, std::int64_t length, QString address) {
  TextMark mark = span(start, length);
  mark.link = std::move(address);
  return mark;
}

} // namespace velmora::testing_blocks
