#pragma once
// The X clipboard or primary selection while another program holds it.
// Qt asks the holder for its formats and data and waits for the answers,
// seconds each, on the thread that asks: a program that copied something
// and then froze would freeze this window at every paste and at every
// chorded key (the menus ask what a paste would take). So the window never
// asks another program itself: the menus take such a clipboard as offering
// something, and a paste reads it through a small program of our own
// ("velmora-clipboard", Velmora/clipboard-reader/), killed when the holder
// hasn't answered kAnswerWithin after it was asked. What this program holds
// itself, and the clipboard of a platform without other programs (tests,
// offscreen), are read as they are.

#include "Velmora/editor/clipboard/ClipboardTransfer.h"

#include <QClipboard>

#include <chrono>
#include <expected>
#include <memory>

class QMimeData;

namespace velmora::OtherProgramsClipboard {

inline constexpr char kReaderName[] = "velmora-clipboard";
// From the question to the holder's list of formats.
inline constexpr std::chrono::milliseconds kAnswerWithin{1'000};
// For the reader to start and ask (a busy machine can be slow to start a
// process), and for the holder to send what it offered once it answered.
inline constexpr std::chrono::milliseconds kStartWithin{15'000};
inline constexpr std::chrono::milliseconds kSendWithin{20'000};

// Whether reading `mode` now would ask another program (GUI thread).
bool asksAnotherProgram(QClipboard::Mode mode);

enum class Failure {
  // The holder was asked and didn't answer in time.
  noAnswer,
  // The reader isn't there or couldn't be started, or said something else.
  noReader,
};

// Reads `mode` through the reader process: blocking, for a worker thread.
std::expected<ClipboardContents, Failure> read(QClipboard::Mode mode);

// The contents as data to paste (GUI thread).
std::unique_ptr<QMimeData> mimeDataOf(const ClipboardContents& contents);

// Where the reader is: beside this program, in its module folder or in the
// build folder; empty when none has it.
QString readerProgram();

} // namespace velmora::OtherProgramsClipboard
