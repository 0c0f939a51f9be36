#pragma once
// A readings store over a library the test holds, a scripted reader whose
// answers come at once or when the test releases them, and a folder for the
// readings file.

#include "Velmora/intelligence/CanvasReadings.h"

#include "core/foundation/Pending.h"
#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace velmora::testing {

class ReadingsTestHost final : public CanvasReadingsHost {
public:
  Collection library() const override { return collection; }
  std::int64_t canvasWritingRevision() const override { return revision; }
  bool readOnly() const override { return locked; }
  bool configured() const override { return keyInUse; }

  Collection collection;
  std::int64_t revision = 1;
  bool locked = false;
  bool keyInUse = true;
};

struct ScriptedReader {
  using Answer = ModelResult<CanvasReadingDecision>;
  std::vector<CanvasReadingInput> inputs;
  bool hold = false;
  std::deque<std::pair<std::shared_ptr<Promise<Answer>>, CanvasReadingInput>> held;
  // By default: one sentence grounded in the first passage, no focus.
  std::function<Answer(const CanvasReadingInput&)> answer = [](const CanvasReadingInput& input) -> Answer {
    return CanvasReadingDecision{QStringLiteral("About ") + input.passages.front().text + QLatin1Char('.'),
                                 {input.passages.front().id},
                                 std::nullopt};
  };

  CanvasReader reader() {
    return [this](const CanvasReadingInput& input, const CancelToken&) {
      inputs.push_back(input);
      auto promise = std::make_shared<Promise<Answer>>();
      Pending<Answer> future = promise->pending();
      if (hold)
        held.emplace_back(promise, input);
      else {
        promise->fulfil(answer(input));
      }
      return future;
    };
  }
  void releaseOne() {
    auto [promise, input] = std::move(held.front());
    held.pop_front();
    promise->fulfil(answer(input));
  }
};

// Seven short blocks: long enough to be read.
inline void addLongThought(Collection& library, const QString& id) {
  std::vector<Block> blocks;
  for (int i = 1; i <= 7; ++i)
    blocks.push_back(textBlock(id + QString::number(i), id + QStringLiteral(" line %1").arg(i)));
  addThought(library, id, id, 1, blocks);
}

inline Workspace addWorkspace(Collection& library, const QString& id, const std::vector<QString>& thoughts) {
  Workspace workspace;
  workspace.id = id;
  workspace.title = QStringLiteral("Moving");
  workspace.manualTitle = true;
  for (const QString& thought : thoughts) workspace.cards.push_back(Card{ContentRef::thought(thought)});
  library.workspaces.set(id, workspace);
  return workspace;
}

struct ReadingsFixture {
  QTemporaryDir folder;
  ReadingsTestHost host;
  ScriptedReader script;
  std::unique_ptr<CanvasReadings> readings;

  QString file() const { return folder.filePath(QStringLiteral("canvas-readings.json")); }

  CanvasReadings& start() {
    readings = std::make_unique<CanvasReadings>(host, file(), script.reader());
    runUntil([&] { return readings->loaded().isFinished(); });
    drainEvents();
    return *readings;
  }

  // Runs a refresh to its end.
  void refresh(const QString& workspaceID, CancelToken token = {}) {
    bool done = false;
    readings->refresh(workspaceID, token, {}, [&] { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
  }

  void prepare(const QString& workspaceID) {
    bool done = false;
    readings->prepare(workspaceID, CancelToken(), [&] { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
  }

  // Changes one block's text and moves the writing revision, as an edit does.
  void edit(const QString& blockID, const QString& text) {
    Block block = *host.collection.blocks.find(blockID);
    block.text = text;
    host.collection.blocks.set(blockID, block);
    ++host.revision;
  }
};

} // namespace velmora::testing
