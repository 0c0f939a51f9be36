#pragma once
// The index thread's copy of the stored vectors for scoring: every vector
// quantised to int8 with one scale of its own, all of them in one contiguous
// array, with each passage id's fingerprint. A stored vector of 3072 doubles
// takes 24 KB in the file but 3 KB here, so a whole library's vectors stay
// in memory and a search reads no rows except those it must rescore.
//
// A quantised dot product is an estimate with a proven bound: with
// v ≈ sv·c (|v−sv·c| ≤ sv/2 per value) and q ≈ sq·d likewise,
//   |q·v − sq·sv·(d·c)| ≤ sv/2·‖q‖₁ + sq/2·‖sv·c‖₁,
// so callers rescore in double whatever the estimate cannot decide.
//
// Kept current by the index's own writes (save, removal, reset); used on
// the index thread only.

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// A query vector quantised the same way.
struct QuantisedQuery {
  std::vector<std::int8_t> values;
  double scale = 0;
  double l1 = 0; // ‖q‖₁ of the exact query
};

class SearchCopy {
public:
  struct Row {
    QString fingerprint;
    std::int32_t dimension = 0;
    double scale = 0;
    double l1 = 0; // ‖sv·c‖₁ of the quantised vector
    std::size_t offset = 0;
  };

  void clear();
  void reserve(std::size_t rows, std::size_t values);
  void put(const QString& id, const QString& fingerprint, std::span<const double> vector);
  void remove(const QString& id);

  // The row slot of a passage id, or -1.
  std::int32_t slot(const QString& id) const { return slots_.value(id, -1); }
  const Row& row(std::int32_t slot) const { return rows_[std::size_t(slot)]; }
  const std::int8_t* values(std::int32_t slot) const { return values_.data() + rows_[std::size_t(slot)].offset; }
  std::size_t rowCount() const { return std::size_t(slots_.size()); }
  // Changes with every write, so callers can keep what they derived from it.
  std::uint64_t generation() const { return generation_; }
  // Bytes held by the quantised values and the row records.
  std::size_t memoryBytes() const;

  static QuantisedQuery quantise(std::span<const double> query);
  // The estimate of query·row and its bound (see above).
  struct Estimate {
    double score = 0;
    double bound = 0;
  };
  Estimate estimate(const QuantisedQuery& query, std::int32_t slot) const;

private:
  void compact();

  QHash<QString, std::int32_t> slots_;
  std::vector<Row> rows_;
  std::vector<std::int32_t> freeRows_;
  std::vector<std::int8_t> values_;
  std::size_t wasted_ = 0;
  std::uint64_t generation_ = 0;
};

// Σ a[i]·b[i] over n int8 values in [-127, 127], as quantising makes them
// (vectorised where the processor allows).
std::int32_t dotInt8(const std::int8_t* a, const std::int8_t* b, std::size_t n);

} // namespace velmora
