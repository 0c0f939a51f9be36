#include "Velmora/intelligence/SearchCopy.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Rounding in v/scale can leave a value a hair beyond half a step; the bound
// takes this much more, plus an absolute margin for the double sums.
constexpr double boundSlack = 1.0 + 1e-6;
constexpr double absoluteSlack = 1e-9;

double quantiseInto(std::span<const double> vector, std::int8_t* out, double& l1) {
  double largest = 0;
  for (double value : vector) largest = std::max(largest, std::abs(value));
  const double scale = largest / 127.0;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < vector.size(); ++i) {
    const long code = scale > 0 ? std::lround(vector[i] / scale) : 0;
    const auto clamped = static_cast<std::int8_t>(std::clamp<long>(code, -127, 127));
    out[i] = clamped;
    sum += std::abs(int(clamped));
  }
  l1 = scale * double(sum);
  return scale;
}

} // namespace

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
std::int32_t dotInt8(const std::int8_t* a, const std::int8_t* b, std::size_t n) {
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += std::int32_t(a[i]) * std::int32_t(b[i]);
  return sum;
}

void SearchCopy::clear() {
  slots_.clear();
  rows_.clear();
  freeRows_.clear();
  values_.clear();
  values_.shrink_to_fit();
  wasted_ = 0;
  ++generation_;
}

void SearchCopy::reserve(std::size_t rows, std::size_t values) {
  rows_.reserve(rows);
  slots_.reserve(qsizetype(rows));
  values_.reserve(values);
}

void SearchCopy::put(const QString& id, const QString& fingerprint, std::span<const double> vector) {
  ++generation_;
  const auto dimension = std::int32_t(vector.size());
  std::int32_t slot = slots_.value(id, -1);
  if (slot >= 0 && rows_[std::size_t(slot)].dimension != dimension) {
    remove(id);
    slot = -1;
  }
  if (slot < 0) {
    Row fresh;
    fresh.dimension = dimension;
    // A freed row of the same length is reused; otherwise the values go at
    // the end.
    const auto reusable = std::find_if(freeRows_.begin(), freeRows_.end(), [&](std::int32_t candidate) {
      return rows_[std::size_t(candidate)].dimension == dimension;
    });
    if (reusable != freeRows_.end()) {
      slot = *reusable;
      fresh.offset = rows_[std::size_t(slot)].offset;
      freeRows_.erase(reusable);
      wasted_ -= std::size_t(dimension);
      rows_[std::size_t(slot)] = fresh;
    } else {
      fresh.offset = values_.size();
      values_.resize(values_.size() + std::size_t(dimension));
      slot = std::int32_t(rows_.size());
      rows_.push_back(fresh);
    }
    slots_.insert(id, slot);
  }
  Row& row = rows_[std::size_t(slot)];
  row.fingerprint = fingerprint;
  row.scale = quantiseInto(vector, values_.data() + row.offset, row.l1);
}

void SearchCopy::remove(const QString& id) {
  const auto found = slots_.constFind(id);
  if (found == slots_.constEnd()) return;
  const std::int32_t slot = found.value();
  slots_.erase(found);
  ++generation_;
  rows_[std::size_t(slot)].fingerprint.clear();
  freeRows_.push_back(slot);
  wasted_ += std::size_t(rows_[std::size_t(slot)].dimension);
  if (wasted_ > values_.size() / 2 && wasted_ > 4096) compact();
}

void SearchCopy::compact() {
  std::vector<std::int8_t> values;
  values.reserve(values_.size() - wasted_);
  std::vector<Row> rows;
  rows.reserve(std::size_t(slots_.size()));
  for (auto entry = slots_.begin(); entry != slots_.end(); ++entry) {
    Row row = rows_[std::size_t(entry.value())];
    const std::int8_t* from = values_.data() + row.offset;
    row.offset = values.size();
    values.insert(values.end(), from, from + row.dimension);
    entry.value() = std::int32_t(rows.size());
    rows.push_back(std::move(row));
  }
  values_ = std::move(values);
  rows_ = std::move(rows);
  freeRows_.clear();
  wasted_ = 0;
}

std::size_t SearchCopy::memoryBytes() const {
  return values_.capacity() + rows_.capacity() * sizeof(Row) + std::size_t(slots_.capacity()) * 48;
}

QuantisedQuery SearchCopy::quantise(std::span<const double> query) {
  QuantisedQuery quantised;
  quantised.values.resize(query.size());
  double ignored = 0;
  quantised.scale = quantiseInto(query, quantised.values.data(), ignored);
  for (double value : query) quantised.l1 += std::abs(value);
  return quantised;
}

SearchCopy::Estimate SearchCopy::estimate(const QuantisedQuery& query, std::int32_t slot) const {
  const Row& stored = row(slot);
  const std::int32_t dot = dotInt8(query.values.data(), values(slot), std::size_t(stored.dimension));
  Estimate result;
  result.score = query.scale * stored.scale * double(dot);
  result.bound = (stored.scale * 0.5 * query.l1 + query.scale * 0.5 * stored.l1) * boundSlack + absoluteSlack;
  return result;
}

} // namespace velmora
