#pragma once
// Shared by the editor tests: the application documents and widgets need
// (offscreen, made once), an editor text of either implementation, snapshots of a text
// for comparison, readable failure output, and the fixture thought that holds
// every kind of block.

#include "Velmora/editor/document/AttributedText.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorText.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "core/model/Block.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTextDocument>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {

inline void PrintTo(const EditorAttributes& attributes, std::ostream* out) {
  *out << "{";
  bool first = true;
  for (const auto& [key, value] : attributes) {
    *out << (first ? "" : ", ") << editorKeyName(key).toStdString() << "=";
    if (value.metaType().id() == QMetaType::QByteArray) {
      *out << value.toByteArray().toStdString();
    } else if (value.canConvert<QString>() && value.metaType().id() < QMetaType::User) {
      *out << value.toString().toStdString();
    } else {
      *out << value.typeName();
    }
    first = false;
  }
  *out << "}";
}

inline void PrintTo(const Block& block, std::ostream* out) {
  *out << "{" << block.id.toStdString() << " " << rawString(block.kind) << " \"" << block.text.toStdString()
       << "\" marks " << block.marks.size() << (block.checked ? " checked" : "") << " indent " << block.indent
       << " cells " << block.cells.size() << (block.task ? " task" : "") << (block.media ? " media" : "")
       << (block.codeLanguage() ? " language" : "") << (block.calloutIcon() ? " icon" : "")
       << (block.tablePresentation ? " presentation" : "") << (block.cellMarks ? " cellMarks" : "") << "}";
}

inline void PrintTo(const TextRange& range, std::ostream* out) {
  *out << "[" << range.location << "+" << range.length << "]";
}

} // namespace velmora

namespace velmora::testing {

// A widget application, since the live editor's tests show widgets.
inline QGuiApplication& guiApplication() {
  static int argc = 1;
  static char name[] = "test_Velmora_editor";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

enum class Holder { memory, document };

inline std::string holderName(const ::testing::TestParamInfo<Holder>& info) {
  return info.param == Holder::memory ? "Memory" : "Document";
}

// An editor text of either implementation, owning what it needs.
class TextHolder {
public:
  explicit TextHolder(Holder holder, const AttributedText& content = {}) {
    if (holder == Holder::memory) {
      text_ = std::make_unique<MemoryEditorText>();
    } else {
      guiApplication();
      document_ = std::make_unique<QTextDocument>();
      text_ = std::make_unique<DocumentEditorText>(document_.get());
    }
    text_->setContent(content);
  }
  EditorText& operator*() { return *text_; }
  EditorText* operator->() { return text_.get(); }
  EditorText& text() { return *text_; }
  QTextDocument* document() { return document_.get(); }

private:
  std::unique_ptr<QTextDocument> document_;
  std::unique_ptr<EditorText> text_;
};

// Everything a text shows the editor: characters, runs and the last line.
struct TextSnapshot {
  QString text;
  std::vector<std::pair<TextRange, EditorAttributes>> runs;
  EditorAttributes trailing;

  friend bool operator==(const TextSnapshot&, const TextSnapshot&) = default;
};

inline TextSnapshot snapshot(const EditorText& text) {
  TextSnapshot result{text.string(), {}, text.trailingAttributes()};
  text.forEachRun({0, text.length()}, [&](const EditorAttributes& attributes, TextRange range) {
    result.runs.emplace_back(range, attributes);
    return true;
  });
  return result;
}

inline TextSnapshot snapshot(const AttributedText& text) {
  MemoryEditorText memory(text);
  return snapshot(memory);
}

inline void PrintTo(const TextSnapshot& snapshot, std::ostream* out) {
  *out << "text \"" << snapshot.text.toStdString() << "\" runs:";
  for (const auto& [range, attributes] : snapshot.runs) {
    *out << "\n  ";
    PrintTo(range, out);
    *out << " ";
    PrintTo(attributes, out);
  }
  *out << "\n  trailing ";
  PrintTo(snapshot.trailing, out);
}

// A deterministic source of fresh ids: "N1", "N2", …
class CountingIdentifiers {
public:
  QString operator()() { return QStringLiteral("N%1").arg(++count_); }

private:
  int count_ = 0;
};

inline Block block(const QString& id, BlockKind kind, const QString& text = {}) {
  return Block::make(id, kind, text);
}

TypographyContext testContext();
// One thought holding every block kind, every sort of mark, date and link
// chips, a folded toggle with its children, an indented 3×2 table with cell
// marks, an empty code block, and an empty to-do last.
std::vector<Block> fixtureBlocks();

} // namespace velmora::testing
