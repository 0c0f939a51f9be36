/*
 * Keeps vectors as int8 codes with one scale each and estimates dot products from them, together
 * with a bound on the error. A hash leads from an id to its row slot, and a removed row stays
 * behind as a reusable gap until enough of the shared value array is waste to rewrite it. Slots
 * and pointers therefore hold only until the next write, which the generation counter makes
 * visible. Queries go through the same quantiser, so both sides keep to the range the AVX2 dot
 * product relies on.
 */
#include "Velmora/intelligence/SearchCopy.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>

namespace velmora {

namespace {

// Rounding in v/scale can leave a value a hair beyond half a step; the bound
// takes this much more, plus an absolute margin for the double sums.
constexpr double boundSlack = 1.0 + 1e-6;
constexpr double absoluteSlack = 1e-9;

// Maps the largest magnitude to 127 and rounds the other values to that step. For {0.5, -1.27} the
// scale is 0.01, the codes are 50 and -127, and l1 is 0.01 · 177 = 1.77. An all-zero or empty
// vector gets scale 0, which the loop tests so as not to divide by it. There must be room at out
// for the whole vector.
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

namespace {

std::int32_t dotInt8Plain(const std::int8_t* a, const std::int8_t* b, std::size_t n) {
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += std::int32_t(a[i]) * std::int32_t(b[i]);
  return sum;
}

#if defined(__x86_64__)
// Thirty-two values at a time. Every stored and query value lies in
// [-127, 127], so |a| fits an unsigned byte and b·sign(a) a signed one; the
// unsigned-by-signed multiply then sums adjacent pairs into 16 bits, where
// 2 · 127 · 127 = 32,258 never saturates, and a multiply by ones widens the
// pairs into eight 32-bit lanes. The result is the exact integer sum.
__attribute__((target("avx2"))) inline __m256i dotInt8Lanes(const std::int8_t* a, const std::int8_t* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i pairs = _mm256_maddubs_epi16(_mm256_sign_epi8(x, x), _mm256_sign_epi8(y, x));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// For n = 100 this takes one round of 64, one of 32 and leaves 4 values to the plain loop, so no
// load reads past the end.
__attribute__((target("avx2"))) std::int32_t dotInt8Wide(const std::int8_t* a, const std::int8_t* b, std::size_t n) {
  __m256i first = _mm256_setzero_si256();
  __m256i second = _mm256_setzero_si256();
  std::size_t i = 0;
  // Two sums in flight, so one addition need not wait for the other.
  for (; i + 64 <= n; i += 64) {
    first = _mm256_add_epi32(first, dotInt8Lanes(a + i, b + i));
    second = _mm256_add_epi32(second, dotInt8Lanes(a + i + 32, b + i + 32));
  }
  for (; i + 32 <= n; i += 32) first = _mm256_add_epi32(first, dotInt8Lanes(a + i, b + i));
  const __m256i sum = _mm256_add_epi32(first, second);
  __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  // The eight lanes are four by now; this adds the swapped 64-bit halves and the next line the
  // swapped neighbours, until lane 0 holds the whole sum.
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
  return _mm_cvtsi128_si32(half) + dotInt8Plain(a + i, b + i, n - i);
}

// The AVX2 functions are compiled through their target attribute whatever the build's baseline, so
// calling them on a processor without AVX2 would be an illegal instruction.
const bool hasWideDot = __builtin_cpu_supports("avx2");
#endif

} // namespace

std::int32_t dotInt8(const std::int8_t* a, const std::int8_t* b, std::size_t n) {
#if defined(__x86_64__)
  if (hasWideDot) return dotInt8Wide(a, b, n);
#endif
  return dotInt8Plain(a, b, n);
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
  // A vector of another length cannot overwrite the old values, so the id gives up its row and is
  // placed like a new one. The removal may compact and renumber rows, so the old slot is void.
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
  // The row keeps its offset and dimension while it is free; put needs both to reuse the gap.
  freeRows_.push_back(slot);
  wasted_ += std::size_t(rows_[std::size_t(slot)].dimension);
  // With four rows of 3,072 values, 12,288 in all, removing one or two compacts nothing; the third
  // brings the waste to 9,216, above both half the array and 4,096.
  if (wasted_ > values_.size() / 2 && wasted_ > 4096) compact();
}

void SearchCopy::compact() {
  std::vector<std::int8_t> values;
  values.reserve(values_.size() - wasted_);
  std::vector<Row> rows;
  rows.reserve(std::size_t(slots_.size()));
  // Live rows are copied in hash order and renumbered, so slots handed out earlier no longer hold;
  // remove has already raised the generation by then.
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
