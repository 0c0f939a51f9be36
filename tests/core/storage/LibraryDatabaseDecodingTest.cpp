// Decoding rows with an identifier pool gives the records decoding without
// one gives, whichever way a row is read: a location row as this program
// writes it is read without a parser, any other form by the JSON reader.
#include "core/storage/LibraryDatabaseDecoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The same row decoded with and without a pool: the same record or the
// same error.
void expectSameEitherWay(std::string_view id, std::string_view value) {
  RowBatch rows;
  rows.add("locations", id, value);
  IdentifierPool pool;
  // The decoding without a pool is the yardstick; the pool may change how strings are stored but
  // not what is read or which error is given.
  const auto pooled = decodeRecords(rows, &pool);
  const auto plain = decodeRecords(rows);
  ASSERT_EQ(pooled.has_value(), plain.has_value());
  // Both results are known to agree here, so one check covers both, and returning keeps the lines
  // below from looking into a failed result.
  if (!plain) {
    EXPECT_EQ(pooled.error().message, plain.error().message);
    EXPECT_EQ(pooled.error().kind, plain.error().kind);
    return;
  }
  ASSERT_EQ(pooled->size(), 1u);
  ASSERT_EQ(plain->size(), 1u);
  const DecodedRecord& a = pooled->front();
  const DecodedRecord& b = plain->front();
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.id, b.id);
  // A null and an empty QString compare equal, so nullness needs a check of its own; the empty key
  // and empty thought id cases depend on it.
  EXPECT_EQ(a.id.isNull(), b.id.isNull());
  // A row of the "locations" section must decode to a location; std::get throws for any other kind
  // of value.
  const BlockLocation& la = std::get<BlockLocation>(a.value);
  const BlockLocation& lb = std::get<BlockLocation>(b.value);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(la.thoughtID.isNull(), lb.thoughtID.isNull());
}

// No case says whether its row is readable, only that both ways agree. A new form of row can be
// added without working out its result first.
TEST(LibraryDatabaseDecoding, LocationRowsReadTheSameWithAndWithoutAPool) {
  struct Case {
    const char* name;
    std::string_view id;
    std::string_view value;
  };
  // Most rows sit close to the form the program writes and differ in one detail, where a reader
  // without a parser could go astray. 9223372036854775807 is the largest signed 64-bit number and
  // the row after it is one more. The rows with a bare quote at the end test the bounds: there,
  // the quote that opens the id is the last or last but one character.
  const Case cases[] = {
      {"as written", "B1", R"({"index":12,"thoughtID":"T1"})"},
      {"index zero", "B1", R"({"index":0,"thoughtID":"4F0B2C3D-5E1C-4A8B-9D3E-0C2B7A6F1E9D"})"},
      {"eighteen digits", "B1", R"({"index":999999999999999999,"thoughtID":"T1"})"},
      {"the largest index", "B1", R"({"index":9223372036854775807,"thoughtID":"T1"})"},
      {"past the largest index", "B1", R"({"index":9223372036854775808,"thoughtID":"T1"})"},
      {"negative index", "B1", R"({"index":-3,"thoughtID":"T1"})"},
      {"leading zero", "B1", R"({"index":07,"thoughtID":"T1"})"},
      {"a fraction", "B1", R"({"index":1.5,"thoughtID":"T1"})"},
      {"an exponent", "B1", R"({"index":1e2,"thoughtID":"T1"})"},
      {"no digits", "B1", R"({"index":,"thoughtID":"T1"})"},
      {"an empty thought id", "B1", R"({"index":1,"thoughtID":""})"},
      {"an escaped thought id", "B1", R"({"index":1,"thoughtID":"T\"1"})"},
      {"an escape sequence", "B1", R"({"index":1,"thoughtID":"T\u00e91"})"},
      {"a non-ASCII thought id", "B1", "{\"index\":1,\"thoughtID\":\"T\xC3\xA9\"}"},
      {"a non-ASCII key", "B\xC3\xA9", R"({"index":1,"thoughtID":"T1"})"},
      {"an empty key", "", R"({"index":1,"thoughtID":"T1"})"},
      {"spaces", "B1", R"({ "index": 1, "thoughtID": "T1" })"},
      {"keys the other way round", "B1", R"({"thoughtID":"T1","index":1})"},
      {"another key after", "B1", R"({"index":1,"thoughtID":"T1","more":true})"},
      {"thought id missing", "B1", R"({"index":1})"},
      {"thought id not a string", "B1", R"({"index":1,"thoughtID":5})"},
      {"unterminated", "B1", R"({"index":1,"thoughtID":"T1)"},
      {"nothing after the id's quote", "B1", R"({"index":1,"thoughtID":")"},
      {"the id's quote the last but one", "B1", R"({"index":1,"thoughtID":"})"},
      {"not JSON", "B1", "index 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameEitherWay(c.id, c.value);
  }
}

} // namespace
