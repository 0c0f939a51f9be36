// Media cells in the editor, offscreen, at the size of the focused page of a
// 1120 by 800 window, on a thought of 200 blocks of the generated 100k-block
// library with 50 stored images and 100 equations among them:
// - one frame of scrolling: the view moved by a screen's worth and its
//   viewport drawn, every thumbnail already held by the preview cache and
//   the equations typeset by MathJax as far as the equation images' limit
//   holds them (budget: under 4 ms of GUI-thread time a frame);
// - one cell's size, asked as the layout asks it, for an image whose
//   thumbnail is held, and for an equation whose typeset image is held
//   (budget: under 0.05 ms each).
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/LibraryGenerator.h"
#include "bench/support/SharedFixture.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/blocks/EquationTypesetter.h"
#include "Velmora/blocks/ScriptThread.h"
#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/editor/document/DocumentFormats.h"

#include "core/foundation/Identifiers.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/WritingAssetStore.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>

using namespace velmora;

namespace {

struct MediaFixture : BenchEditorPage {
  MediaFixture() {
    Collection library = benchLibrary();
    std::vector<Block> blocks;
    const Thought& generated = *library.thoughts.find(generatedThoughtID(0));
    for (const QString& id : generated.blocks) {
      if (blocks.size() == 200) break;
      Block copy = *library.blocks.find(id);
      if (isEmbedded(copy.kind)) continue;
      copy.id = newIdentifier();
      blocks.push_back(std::move(copy));
    }
    const WritingAssetStore assets(dir.filePath(QStringLiteral("Attachments")));
    std::vector<Block> media;
    for (int i = 0; i < 50; ++i) {
      QImage picture(1600, 1200, QImage::Format_RGB32);
      picture.fill(QColor::fromHsv(i * 7, 160, 220));
      const QString path = dir.filePath(QStringLiteral("picture-%1.jpg").arg(i));
      picture.save(path, "JPEG", 80);
      Block image = Block::make(newIdentifier(), BlockKind::image, QStringLiteral("Picture %1").arg(i));
      image.media = *assets.importFile(path, QStringLiteral("image/jpeg"));
      media.push_back(std::move(image));
    }
    for (int i = 0; i < 100; ++i)
      media.push_back(
          Block::make(newIdentifier(), BlockKind::equation, QStringLiteral("x_{%1} = \\frac{a}{b}").arg(i)));
    // Spread among the writing: one embedded block after every 1.3 blocks.
    std::vector<Block> mixed;
    std::size_t next = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      mixed.push_back(blocks[i]);
      if (next < media.size()) mixed.push_back(media[next++]);
      if (i % 3 == 0 && next < media.size()) mixed.push_back(media[next++]);
    }
    while (next < media.size()) mixed.push_back(media[next++]);
    imageID = media.front().id;
    equationID = media[50].id;
    equationSource = media[50].text;
    const ContentRef thought = addThought(library, QStringLiteral("Media"), std::move(mixed), clock.now());
    open(std::move(library), thought);
    blocks_ = std::make_unique<EmbeddedBlocks>(*shown);
    blocks_->typesetEquations(equations);
    cells = blocks_->mediaCells();
    // The engine warmed up and the measured equation typeset.
    for (int round = 0; round < 6000 && equations.render(equationSource, false).pending; ++round) {
      QThread::msleep(5);
      settle();
    }
    // Every thumbnail made and held before measuring.
    WritingPreviewCache& previews = WritingPreviewCache::of(*store);
    for (int round = 0;
         round < 400 && (previews.heldImages() < 50 || equations.heldImages() < WritingEquationRenderer::kImageCount);
         ++round) {
      scrollAndDraw();
      QThread::msleep(5);
      settle();
    }
  }
  ~MediaFixture() { blocks_.reset(); }

  void scrollAndDraw() {
    QScrollBar* bar = view()->verticalScrollBar();
    int at = bar->value() + bar->pageStep();
    if (at > bar->maximum()) at = 0;
    bar->setValue(at);
    QPainter painter(&frame);
    view()->viewport()->render(&painter);
  }

  // MathJax beside the benchmark (build/Velmora/mathjax-tex-svg.js).
  ScriptThread scripts;
  EquationTypesetter typesetter{
      scripts,
      EquationTypesetter::ScriptSource{
          QString(), [](const char*) {
            return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../Velmora/mathjax-tex-svg.js");
          }}};
  WritingEquationRenderer equations{typesetter};
  std::unique_ptr<EmbeddedBlocks> blocks_;
  WritingMediaCells* cells = nullptr;
  QString imageID;
  QString equationID;
  QString equationSource;
  QImage frame{852, 736, QImage::Format_ARGB32_Premultiplied};
};

void BM_MediaScrollFrame(benchmark::State& state) {
  MediaFixture& f = benchFixture<MediaFixture>();
  for (auto _ : state) f.scrollAndDraw();
  state.counters["thumbnails held"] = WritingPreviewCache::of(*f.store).heldImages();
}
BENCHMARK(BM_MediaScrollFrame)->Unit(benchmark::kMillisecond);

void BM_MediaCellSize(benchmark::State& state) {
  MediaFixture& f = benchFixture<MediaFixture>();
  QTextDocument* document = f.view()->document();
  const int position = f.view()->editorText().documentPosition(f.coordinator().range(f.imageID)->location);
  QTextCursor cursor(document);
  cursor.setPosition(position + 1);
  const QTextCharFormat format = cursor.charFormat();
  QSizeF size;
  for (auto _ : state) size = f.cells->intrinsicSize(document, position, format);
  benchmark::DoNotOptimize(size);
}
BENCHMARK(BM_MediaCellSize)->Unit(benchmark::kMicrosecond);

void BM_EquationCellSize(benchmark::State& state) {
  MediaFixture& f = benchFixture<MediaFixture>();
  QTextDocument* document = f.view()->document();
  const int position = f.view()->editorText().documentPosition(f.coordinator().range(f.equationID)->location);
  // Scrolling through 100 equations keeps the last 80: this one typeset
  // again if it went.
  for (int round = 0; round < 2000 && f.equations.render(f.equationSource, false).pending; ++round) {
    QThread::msleep(5);
    f.settle();
  }
  QTextCursor cursor(document);
  cursor.setPosition(position + 1);
  const QTextCharFormat format = cursor.charFormat();
  QSizeF size;
  for (auto _ : state) size = f.cells->intrinsicSize(document, position, format);
  benchmark::DoNotOptimize(size);
  state.counters["typeset"] = f.equations.render(f.equationSource, false).pending ? 0 : 1;
  state.counters["equation images held"] = f.equations.heldImages();
}
BENCHMARK(BM_EquationCellSize)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<MediaFixture>().reset(); });
}
