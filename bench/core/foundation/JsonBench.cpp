// JSON decode and encode throughput on a ~30 MB document shaped like the
// library: an object of block-like records keyed by id, each with text,
// optional fields, nested marks and a payload enumeration.
#include "core/foundation/JsonCoding.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdlib>
#include <map>

using namespace velmora;

namespace {

struct Mark {
  int start = 0;
  int length = 0;
  bool bold = false;
  std::optional<QString> link;
  friend bool operator==(const Mark&, const Mark&) = default;
};

struct Record {
  QString id;
  QString kind;
  QString text;
  std::vector<Mark> marks;
  bool checked = false;
  int indent = 0;
  std::optional<Timestamp> created;
  QString reference; // written as {"block":{"_0":id}}
  friend bool operator==(const Record&, const Record&) = default;
};

} // namespace

namespace velmora {

// Specialised inside velmora because a template can only be specialised in its enclosing
// namespace. It must stay above the Record specialisation, which reads and writes vectors of Mark.
template <>
struct JsonCoding<Mark> {
  static Mark read(const JsonValue& v) {
    // The braces fill Mark by position, so the reads must follow the order of its fields; start
    // and length are both int, and swapping them would still compile.
    return {v.required<int>("start"), v.required<int>("length"), v.required<bool>("bold"), v.optional<QString>("link")};
  }
  static void write(JsonWriter& w, const Mark& m) {
    w.beginObject();
    w.field("start", m.start);
    w.field("length", m.length);
    w.field("bold", m.bold);
    w.optionalField("link", m.link);
    w.endObject();
  }
};

template <>
struct JsonCoding<Record> {
  static Record read(const JsonValue& v) {
    Record r;
    r.id = v.required<QString>("id");
    r.kind = v.required<QString>("kind");
    r.text = v.required<QString>("text");
    r.marks = v.required<std::vector<Mark>>("marks");
    r.checked = v.required<bool>("checked");
    r.indent = v.required<int>("indent");
    r.created = v.optional<Timestamp>("created");
    // The lambda ignores the case name and takes only "_0" from the body, so it does not check for
    // the "block" that write puts there.
    r.reference = v.requiredMember("reference").readCase([](std::string_view, const JsonValue& body) {
      return body.required<QString>("_0");
    });
    return r;
  }
  static void write(JsonWriter& w, const Record& r) {
    w.beginObject();
    w.field("id", r.id);
    w.field("kind", r.kind);
    w.field("text", r.text);
    w.field("marks", r.marks);
    w.field("checked", r.checked);
    w.field("indent", r.indent);
    w.optionalField("created", r.created);
    w.key("reference");
    w.writeCasePayload("block", r.reference);
    w.endObject();
  }
};

} // namespace velmora

namespace {

using Library = std::map<QString, Record>;

// Built on the first call and then shared, so both benchmarks work on the same records.
const Library& library() {
  static const Library value = [] {
    Library records;
    // Only the presence of the variable counts: even "0" selects the small set.
    const bool smoke = std::getenv("VELMORA_BENCH_SMOKE") != nullptr;
    const int count = smoke ? 2000 : 60000;
    for (int i = 0; i < count; ++i) {
      Record r;
      // For i = 1 this gives 00000001-4A1B-4C2D-8E3F-000000001EEF, as 7919 is 1EEF in hex. The
      // first group alone keeps the ids distinct. The product is an int, which holds up to i =
      // 271181, well above the largest count here.
      r.id = QStringLiteral("%1-4A1B-4C2D-8E3F-%2")
                 .arg(i, 8, 16, QLatin1Char('0'))
                 .arg(i * 7919, 12, 16, QLatin1Char('0'))
                 .toUpper();
      r.kind = i % 5 == 0 ? QStringLiteral("todo") : QStringLiteral("paragraph");
      // One to four copies, so record lengths vary; the accents and the dash put multi-byte UTF-8
      // into the document.
      r.text = QStringLiteral("Block %1 holds a sentence of ordinary writing, with some words — and café, naïve. ")
                   .arg(i)
                   .repeated(1 + i % 4);
      // Zero, one or two marks. With i = 2 they are 0 to 4, bold, and 3 to 7, linked, so they
      // overlap.
      for (int m = 0; m < i % 3; ++m)
        r.marks.push_back(
            {m * 3, 5, m % 2 == 0, m == 1 ? std::optional(QStringLiteral("https://example.org/page")) : std::nullopt});
      r.checked = i % 7 == 0;
      r.indent = i % 3;
      // Even records have no creation time, which exercises the absent case of an optional field.
      if (i % 2) r.created = Timestamp{700000000.0 + i * 0.25};
      r.reference = r.id;
      // The key is copied from r.id before r is moved into the value, because a pair initialises
      // its first member first.
      records.emplace(r.id, std::move(r));
    }
    return records;
  }();
  return value;
}

const QByteArray& document() {
  static const QByteArray json = encodeJson(library()).value();
  return json;
}

void BM_JsonDecodeRecords(benchmark::State& state) {
  // Fetched before the loop, so generating and encoding the records is not timed.
  const QByteArray& json = document();
  for (auto _ : state) {
    auto decoded = decodeJson<Library>(json);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * json.size());
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_JsonDecodeRecords)->Unit(benchmark::kMillisecond);

void BM_JsonEncodeRecords(benchmark::State& state) {
  const Library& value = library();
  // The size comes from the shared document, which is the same library encoded once before timing
  // starts.
  const auto size = document().size();
  for (auto _ : state) {
    auto encoded = encodeJson(value);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_JsonEncodeRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
