// The Notion import's reading half on generated exports (NotionExportGenerator.h).
// Budgets: preparing a 5,000-page HTML export ZIP (≈ 20 KB pages with their
// style sheet, attachments, databases) to a plan < 7 s; extracting large files
// ≥ 150 MB/s; a 20 MB CSV database to blocks < 3 s; a hostile 20 MB page
// refused < 2 s. With VELMORA_BENCH_SMOKE set every fixture is a fiftieth of
// its size. "peak_MB" is the process's peak resident size afterwards.
#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionArchive.h"
#include "core/import/NotionDatabase.h"
#include "core/import/NotionImportBatch.h"
#include "core/import/NotionPages.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

using namespace velmora;
using namespace velmora::testexport;

namespace {

int scaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? std::max(1, count / 50) : count;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

QTemporaryDir& fixtures() {
  static QTemporaryDir dir;
  return dir;
}

// The 5,000-page export as a ZIP, written once per process.
const QString& htmlExportZip() {
  static const QString path = [] {
    NotionExportShape shape;
    shape.pages = scaled(5000);
    shape.pageBytes = 8000;
    shape.styleBytes = 12'000;
    shape.attachmentEvery = 5;
    shape.attachmentBytes = 40'000;
    shape.databaseEvery = 50;
    shape.databaseRows = 40;
    const QString zip = fixtures().path() + QStringLiteral("/Export.zip");
    writeZip(zip, generateExport(shape), 6);
    return zip;
  }();
  return path;
}

void BM_PrepareHtmlExport(benchmark::State& state) {
  const QString& zip = htmlExportZip();
  std::size_t pages = 0;
  for (auto _ : state) {
    // Removing the batch is not part of preparing it.
    state.PauseTiming();
    auto root = std::make_unique<QTemporaryDir>();
    state.ResumeTiming();
    auto plan = NotionImporter::prepare(zip, root->path(), {}, [] { return false; });
    if (!plan)
      state.SkipWithError(plan.error().description().toStdString().c_str());
    else
      pages = plan->pages.size();
    benchmark::DoNotOptimize(plan);
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PrepareHtmlExport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExtractLargeFiles(benchmark::State& state) {
  static const std::pair<QString, std::int64_t> archive = [] {
    Files files;
    detail::Random random{99};
    std::int64_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
      // Attachments: pictures and documents hardly compress.
      QByteArray data = random.bytes(scaled(64 << 20));
      bytes += data.size();
      files.emplace_back(QStringLiteral("Attachments/file-%1.bin").arg(i), std::move(data));
    }
    const QString zip = fixtures().path() + QStringLiteral("/Large.zip");
    writeZip(zip, files, 1);
    return std::pair{zip, bytes};
  }();
  for (auto _ : state) {
    state.PauseTiming();
    auto destination = std::make_unique<QTemporaryDir>();
    state.ResumeTiming();
    auto files = NotionArchive::extract(archive.first, destination->path(), {}, {}, [] { return false; });
    if (!files) state.SkipWithError(files.error().description().toStdString().c_str());
    benchmark::DoNotOptimize(files);
    state.PauseTiming();
    destination.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * archive.second);
}
BENCHMARK(BM_ExtractLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvToBlocks(benchmark::State& state) {
  static const QString csv = [] {
    QByteArray bytes = databaseCsv(1, 12, 3);
    int row = 0;
    const int target = scaled(20'000'000);
    QByteArray line;
    while (bytes.size() < target) {
      line.clear();
      for (int column = 0; column < 12; ++column)
        line += (column ? "," : "") + QByteArray("Entry ") + QByteArray::number(row) + " value " +
                QByteArray::number(column);
      bytes += line + "\n";
      ++row;
    }
    return QString::fromUtf8(bytes);
  }();
  for (auto _ : state) {
    auto content = NotionImporter::convertDatabase(csv);
    if (!content) state.SkipWithError(content.error().description().toStdString().c_str());
    // Page conversion measures every block's JSON too.
    else
      for (const Block& block : content->blocks) benchmark::DoNotOptimize(encodeJson(block));
  }
  state.SetBytesProcessed(state.iterations() * csv.toUtf8().size());
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_CsvToBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

void refuseHostile(benchmark::State& state, const QString& page) {
  const NotionFileIndex files;
  const NotionPagePaths pages;
  const NotionPageContext context{QStringLiteral("Hostile.html"),
                                  QString(32, QLatin1Char('a')),
                                  QStringLiteral("Hostile"),
                                  &files,
                                  &pages,
                                  QStringLiteral("B"),
                                  QTimeZone("UTC")};
  for (auto _ : state) {
    auto content = NotionImporter::convertHTML(page, context);
    if (content) state.SkipWithError("the hostile page was converted");
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(state.iterations() * page.size());
  state.counters["peak_MB"] = peakMegabytes();
}

// Refused by the linear scans, so even the smoke run takes the full 20 MB.
QString repeatedTo(const QString& unit, qsizetype size) {
  return unit.repeated(static_cast<int>(size / unit.size()));
}

void BM_HostilePageNested(benchmark::State& state) {
  refuseHostile(state, repeatedTo(QStringLiteral("<div>"), 20'000'000));
}
BENCHMARK(BM_HostilePageNested)->Unit(benchmark::kMillisecond);

void BM_HostilePageTags(benchmark::State& state) {
  refuseHostile(state, repeatedTo(QStringLiteral("<i></i>"), 20'000'000));
}
BENCHMARK(BM_HostilePageTags)->Unit(benchmark::kMillisecond);

// Under the tag count but past the node budget with its text nodes: gumbo
// builds it, the copy stops at the 500,001st node.
void BM_HostilePageNodes(benchmark::State& state) {
  const QString nodes = QStringLiteral("<i>text</i>").repeated(260'000);
  refuseHostile(state, nodes + QString(std::max<qsizetype>(0, scaled(20'000'000) - nodes.size()), QLatin1Char('x')));
}
BENCHMARK(BM_HostilePageNodes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
