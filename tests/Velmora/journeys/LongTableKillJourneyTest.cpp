// Typing into a table of 1,500 rows beside eight busy processes, then the
// program killed outright (SIGKILL, as a crash or an out-of-memory kill ends
// it): once into a cell of the table's first part, and once more, the
// program started again on what the kill left, into a cell of its last part
// (the editor writes a long table in parts of 66 rows). Each time, what the
// saves the program committed held is in the file the kill left: every
// letter sent before a save started is in its cell, in order, when the
// program committed another save after that one (the saves run one after
// another, and by the second every key sent before the first began has been
// typed); and the table is whole, no other cell touched. How many letters
// the kill lost, and how many seconds of typing that was, are figures the
// journey prints, not checks: they are times, and a machine busier than
// this one's eight processes make it slows every save.
#include "BusyProcesses.h"
#include "JourneyFixture.h"

#include "core/model/Availability.h"
#include "core/model/SimpleTables.h"

#include <QElapsedTimer>

#include <chrono>

namespace velmora::testing {
namespace {

constexpr int kRows = 1500;

// Seconds on the monotonic clock, the one the program's save log reads.
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class LongTableKill : public Journey {
protected:
  // A save the program logged as committed, and when it began.
  struct CommittedSave {
    double started = 0;
    double committed = 0;
  };

  // The committed saves of the program's log, in order. Saves run one at a
  // time, so each commit is the save that started last (the number it
  // names is the revision after the save's own snapshot).
  std::vector<CommittedSave> committedSaves() {
    static const QRegularExpression line(
        QStringLiteral("velmora\\.save: save of \\d+ (started|committed) at ([0-9.]+)"));
    std::optional<double> started;
    std::vector<CommittedSave> saves;
    for (auto it = line.globalMatch(said()); it.hasNext();) {
      const QRegularExpressionMatch found = it.next();
      const double at = found.captured(2).toDouble();
      if (found.captured(1) == u"started")
        started = at;
      else if (started)
        saves.push_back({*std::exchange(started, std::nullopt), at});
    }
    return saves;
  }

  std::optional<Block> savedTable(const Archive& saved) {
    const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(thought_));
    if (std::ranges::count(blocks, BlockKind::table, &Block::kind) != 1) return std::nullopt;
    return *std::ranges::find(blocks, BlockKind::table, &Block::kind);
  }

  // Letters typed steadily, each sent alone, for eight seconds and then on
  // until the program has committed two saves begun since the first; then
  // SIGKILL. What was sent and when, and the saves it logged.
  struct Round {
    QString typed;
    std::vector<double> sentAt;
    double killedAt = 0;
    std::vector<CommittedSave> saves;
  };
  void typeAndKill(Round& round) {
    const double began = monotonicSeconds();
    const auto savesSinceTheTyping = [&] {
      return std::ranges::count_if(committedSaves(), [&](const CommittedSave& save) { return save.started > began; });
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000 || savesSinceTheTyping() < 2) {
      // Saves follow the typing; none for the whole patience is a failure.
      if (clock.elapsed() > journeyPatience()) FAIL() << where() << ": no two saves committed while typing";
      const QString letter(QChar(u'a' + char16_t(round.typed.size() % 26)));
      ASSERT_TRUE(type(letter)) << where();
      round.typed += letter;
      round.sentAt.push_back(monotonicSeconds());
      program->waitForReadyRead(0);
    }
    ASSERT_TRUE(step(QStringLiteral("SIGKILL after %1 letters").arg(round.typed.size())));
    round.killedAt = monotonicSeconds();
    ASSERT_TRUE(killOutright()) << where();
    round.saves = committedSaves();
  }

  // Checks the saved table after a kill against `expected` with only the
  // cell at `row`, `column` changed: its text `before` with a beginning of
  // the letters sent at its start (`atStart`) or end. Prints the figures;
  // `expected` becomes what was saved.
  void checkTheKill(const Round& round, TableRows& expected, int row, int column, bool atStart, const char* part) {
    const std::optional<Archive> saved = savedLibrary();
    ASSERT_TRUE(saved) << "the library could not be read after the kill";
    const std::optional<Block> table = savedTable(*saved);
    ASSERT_TRUE(table) << "no single table in the saved writing";
    const QString before = expected[row][column];
    const QString cell = table->cells.size() > std::size_t(row) && table->cells[row].size() > std::size_t(column)
                             ? table->cells[row][column]
                             : QString();
    // The letters reached the cell in order: what was saved is a beginning of them.
    const QString kept = atStart ? (cell.endsWith(before) ? cell.chopped(before.size()) : QString())
                                 : (cell.startsWith(before) ? cell.mid(before.size()) : QString());
    ASSERT_TRUE((atStart ? cell.endsWith(before) : cell.startsWith(before)) && round.typed.startsWith(kept))
        << "the cell " << row << "," << column << " holds " << qPrintable(cell.left(200));
    TableRows whole = expected;
    whole[row][column] = cell;
    EXPECT_TRUE(table->cells == whole) << "the saved table lost or moved cells";
    expected = whole;

    const qsizetype sent = round.typed.size();
    const double lostSeconds = kept.size() < sent ? round.killedAt - round.sentAt[std::size_t(kept.size())] : 0.0;
    // What the save before the last one committed held, and more: every
    // letter sent before it began.
    const double dueBefore = round.saves.size() >= 2 ? round.saves[round.saves.size() - 2].started : 0.0;
    const qsizetype due = std::ranges::count_if(round.sentAt, [&](double at) { return at < dueBefore; });
    std::printf("[ journey  ] %s: %lld of %lld letters saved, the last %lld lost (%.2f s of typing); %lld sent "
                "before the save before the last began\n",
                part, static_cast<long long>(kept.size()), static_cast<long long>(sent),
                static_cast<long long>(sent - kept.size()), lostSeconds, static_cast<long long>(due));
    std::fflush(stdout);
    RecordProperty(std::string(part) + "_letters_saved", std::to_string(kept.size()) + "/" + std::to_string(sent));
    RecordProperty(std::string(part) + "_seconds_lost", std::to_string(lostSeconds));
    EXPECT_GE(kept.size(), due) << part << ": letters sent before a save that was followed by another committed "
                                << "save are missing from the file";
  }

  QString thought_;
};

TEST_F(LongTableKill, LettersTypedBeforeAKillAreSavedAndTheTableIsWhole) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();
  const std::optional<QString> shown = shownThought();
  ASSERT_TRUE(shown) << where();
  thought_ = *shown;

  ASSERT_TRUE(step(QStringLiteral("1,500 tab-separated rows, Ctrl+V")));
  TableRows expected;
  QByteArray tabSeparated;
  for (int row = 0; row < kRows; ++row) {
    expected.push_back(
        {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
    tabSeparated += QStringList(expected.back().begin(), expected.back().end()).join(u'\t').toUtf8() + '\n';
  }
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated) && key(QStringLiteral("ctrl+v"))) << where();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::optional<Block> table = savedTable(saved);
    return table && table->cells == expected;
  })) << where()
      << describe();

  // Ctrl+Home may leave the caret just above a table that opens the writing;
  // Right takes it into the first cell, End to its end, Right to the start
  // of the first row's middle cell: the letters go before "r0c1".
  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, Right, End, Right; eight busy processes; letters typed steadily")));
  ASSERT_TRUE(
      keys({QStringLiteral("ctrl+Home"), QStringLiteral("Right"), QStringLiteral("End"), QStringLiteral("Right")}));
  {
    const BusyProcesses busy;
    Round first;
    ASSERT_NO_FATAL_FAILURE(typeAndKill(first));
    ASSERT_NO_FATAL_FAILURE(checkTheKill(first, expected, 0, 1, true, "first part"));
  }

  // Started again on what the kill left, the thought opens for reading:
  // Return starts editing; Ctrl+End takes the caret to the end of the
  // writing, the empty line after the table, and Left back into the last
  // cell, at the end of "r1499c2".
  ASSERT_TRUE(step(QStringLiteral("the program started again; Return, Ctrl+End, Left; eight busy processes; letters "
                                  "typed steadily")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(thought_))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for reading"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Left")}));
  {
    const BusyProcesses busy;
    Round last;
    ASSERT_NO_FATAL_FAILURE(typeAndKill(last));
    ASSERT_NO_FATAL_FAILURE(checkTheKill(last, expected, kRows - 1, 2, false, "last part"));
  }
}

} // namespace
} // namespace velmora::testing
