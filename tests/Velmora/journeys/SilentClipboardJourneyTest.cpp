// Another program copied something and then stopped answering
// (tests/support/SilentClipboardHolder.cpp holds the X clipboard and the
// primary selection and answers no request for them). In the real program
// on a new library, letters, chorded keys, Ctrl+V and a middle click are
// each answered without waiting on that program, in the writing and in the
// search field: the writing's pastes end with a notice saying it didn't
// answer, every letter is saved, and the program asked the holder once a
// paste, never for a key.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

class SilentClipboardJourney : public Journey {
protected:
  void TearDown() override {
    Journey::TearDown();
    if (holder_ && holder_->state() != QProcess::NotRunning) {
      holder_->kill();
      holder_->waitForFinished(5000);
    }
  }

  // The other program, holding the clipboard once it says so.
  bool startHolder() {
    holder_ = std::make_unique<QProcess>();
    holder_->setReadChannel(QProcess::StandardError);
    holder_->setProcessEnvironment(programChildEnvironment(display.name(), home));
    holder_->start(QStringLiteral(VELMORA_SILENT_CLIPBOARD_HOLDER), QStringList{});
    return holder_->waitForStarted(5000) && holderSays(QStringLiteral("holding the clipboard"));
  }

  bool holderSays(const QString& line) {
    QElapsedTimer waited;
    waited.start();
    while (!holderSaid_.contains(line + u'\n')) {
      if (waited.elapsed() > journeyPatience()) return false;
      holder_->waitForReadyRead(100);
      holderSaid_ += QString::fromLocal8Bit(holder_->readAllStandardError());
    }
    return true;
  }

  // How many times it was asked for what it holds.
  int timesAsked() {
    holder_->waitForReadyRead(100);
    holderSaid_ += QString::fromLocal8Bit(holder_->readAllStandardError());
    return int(holderSaid_.count(QStringLiteral("asked ")));
  }

  std::unique_ptr<QProcess> holder_;
  QString holderSaid_;
};

TEST_F(SilentClipboardJourney, KeysAndPastesNeverWaitOnAProgramThatHoldsTheClipboardAndDoesntAnswer) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; another program holds the clipboard")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(startHolder()) << "the holder did not take the clipboard: " << holderSaid_.toStdString();
  const std::optional<QString> thought = shownThought();
  ASSERT_TRUE(thought) << where() << describe();
  const auto writing = [&](const Archive& saved) { return content(saved.collection, ContentRef::thought(*thought)); };

  ASSERT_TRUE(step(QStringLiteral("\"before paste \", Ctrl+V, \"after\", Ctrl+B twice")));
  listenFromNow();
  ASSERT_TRUE(type(QStringLiteral("before paste ")) && key(QStringLiteral("ctrl+v")) && type(QStringLiteral("after")) &&
              key(QStringLiteral("ctrl+b")) && key(QStringLiteral("ctrl+b")))
      << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("notice shows \"Nothing was pasted: the program holding the clipboard "
                                        "didn\u2019t answer.\"")))
      << where() << describe();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved);
    return !blocks.empty() && blocks.front().text == u"before paste after";
  })) << where()
      << describe();
  EXPECT_LE(timesAsked(), 1) << "asked for the paste alone, never for a key";

  ASSERT_TRUE(step(QStringLiteral("a middle click in the writing; \"!\"")));
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  listenFromNow();
  ASSERT_TRUE(click(*origin + QPoint(700, 160), 2) && type(QStringLiteral("!"))) << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("another program's clipboard didn't answer"))) << where() << describe();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved);
    return std::ranges::any_of(blocks, [](const Block& block) { return block.text.contains(u'!'); });
  })) << where()
      << describe();
  EXPECT_LE(timesAsked(), 2) << "asked once a paste";

  ASSERT_TRUE(step(QStringLiteral("Ctrl+K; Ctrl+V in the search field, then \"after\"")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")) && key(QStringLiteral("ctrl+v")) && type(QStringLiteral("after")))
      << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("a field's paste reads another program's clipboard"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("search palette lists \\d+ rows for \"after\""))) << where() << describe();
  EXPECT_LE(timesAsked(), 3) << "asked once a paste";
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  EXPECT_TRUE(running()) << describe();
}

} // namespace
} // namespace velmora::testing
