#pragma once
// Shared by the intelligence tests: waiting for a future while the event
// loop runs, and a client pointed at a test server.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Velmora/intelligence/ModelError.h"

#include "core/foundation/Pending.h"
#include "core/model/Collection.h"
#include "core/model/Thought.h"

#include <vector>

namespace velmora {

inline void PrintTo(const ModelError& error, std::ostream* out) {
  *out << "ModelError(" << int(error.kind) << ", \"" << error.text.toStdString() << "\")";
}

} // namespace velmora

namespace velmora::testing {

// Runs the event loop until the future finishes (at most 10 s) and returns
// its result.
template <class T>
T awaitFuture(Pending<T> future) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(future.isFinished()) << "future did not finish";
  EXPECT_FALSE(future.isCanceled());
  if (!future.isFinished() || future.isCanceled()) return T{};
  return future.result();
}

// The error of a result, or a marker error when it succeeded.
template <class T>
ModelError errorOf(const ModelResult<T>& result) {
  return result ? ModelError::message(QStringLiteral("<succeeded>")) : result.error();
}

// Delivers queued calls (continuations) without waiting.
inline void drainEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Runs the event loop until `done` holds (at most 10 s).
inline bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Stores the blocks and a thought listing them (with a matching index),
// its title chosen by the user when not empty.
inline void addThought(Collection& library, const QString& id, const QString& title, double opened,
                       const std::vector<Block>& blocks) {
  Thought thought;
  thought.id = id;
  thought.title = title;
  if (!title.isEmpty()) thought.titleIsUserChosen = true;
  thought.created = Timestamp{1};
  thought.opened = Timestamp{opened};
  for (const Block& block : blocks) {
    if (library.blockLocations)
      library.blockLocations->set(block.id, BlockLocation{thought.id, std::int64_t(thought.blocks.size())});
    thought.blocks.push_back(block.id);
    library.blocks.set(block.id, block);
  }
  library.thoughts.set(thought.id, thought);
}

inline Block textBlock(const QString& id, const QString& text, BlockKind kind = BlockKind::paragraph) {
  return Block::make(id, kind, text);
}

} // namespace velmora::testing
