#pragma once
// Shared by the clipboard's tests: offering flavours on the clipboard as
// another program would, reading what a copy left there, and neighbours
// that record what the clipboard asked of them.

#include "LiveEditorTestSupport.h"

#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>
#include <vector>

namespace velmora::testing {

inline const QMimeData* clipboardData() {
  return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

// The flavours in the order given.
inline void offer(const std::vector<std::pair<QString, QByteArray>>& flavours) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : flavours) data->setData(type, bytes);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// Until a paste read on a worker, or shown in steps, has landed. Reading
// megabytes on a busy machine can take far longer than the usual wait, so
// the bound here only stops a paste that never lands.
inline bool pasteLanded(LiveEditor& live) {
  const EditorClipboard& clipboard = live.view()->clipboard();
  const auto landed = [&] { return !clipboard.readingPaste() && !clipboard.landingPaste(); };
  QElapsedTimer timer;
  timer.start();
  while (!landed() && timer.elapsed() < 300'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return landed();
}

// The paste command, until it has landed.
inline void pasteCommand(LiveEditor& live) {
  live.view()->perform(EditorCommand::paste);
  EXPECT_TRUE(pasteLanded(live)) << "the paste never landed";
}

inline std::vector<BlockKind> kindsOf(const std::vector<Block>& blocks) {
  std::vector<BlockKind> kinds;
  for (const Block& block : blocks) kinds.push_back(block.kind);
  return kinds;
}

inline std::vector<QString> textsOf(const std::vector<Block>& blocks) {
  std::vector<QString> texts;
  for (const Block& block : blocks) texts.push_back(block.text);
  return texts;
}

class ClipboardNeighbours final : public EditorNeighbours {
public:
  std::optional<TextRange> mentionQueryRange() const override { return query; }
  void synchronizePickers() override { ++synchronized; }
  bool insertWritingFiles(const std::vector<QString>& given, const std::optional<QString>& temporary) override {
    files = given;
    folder = temporary;
    if (takesFiles) return true;
    return EditorNeighbours::insertWritingFiles(given, temporary);
  }
  void showPastedLinks(TextRange range, const std::vector<TextRange>& links) override {
    pastedLinks.emplace_back(range, links);
  }
  void showEditorCommandPage(const QString& blockID, EditorCommandPage page,
                             const std::optional<std::vector<QString>>& selection) override {
    palettes.push_back({blockID, page, selection});
  }
  bool offersEditorCommands(const QString&, EditorCommandPage, const std::vector<QString>&) const override {
    return offersTypes;
  }

  std::optional<TextRange> query;
  int synchronized = 0;
  bool takesFiles = false;
  std::vector<QString> files;
  std::optional<QString> folder;
  std::vector<std::pair<TextRange, std::vector<TextRange>>> pastedLinks;
  struct Palette {
    QString blockID;
    EditorCommandPage page;
    std::optional<std::vector<QString>> selection;
  };
  std::vector<Palette> palettes;
  bool offersTypes = false;
};

} // namespace velmora::testing
