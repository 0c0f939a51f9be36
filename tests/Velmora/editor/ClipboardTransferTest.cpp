// What a clipboard reader process hands back, read as it arrives: whether
// the holder was asked, whether it answered, and what it offered, at every
// length the bytes may have come to.
#include "Velmora/editor/clipboard/ClipboardTransfer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace ClipboardTransfer;

TEST(ClipboardTransfer, EveryPrefixReadsAsFarAsItCame) {
  const QByteArray html = "<p>a\nb</p>";
  const QByteArray png("\x89PNG\r\n\x1a\n\0\n", 11);
  const QByteArray whole = asking() + formats({"text/html", "image/png", "text/x-other"}) + data("text/html", html) +
                           data("image/png", png) + end();
  const ClipboardContents offered{{"text/html", "image/png", "text/x-other"},
                                  {{"text/html", html}, {"image/png", png}}};
  const qsizetype formatsEnd = (asking() + formats({"text/html", "image/png", "text/x-other"})).size();
  for (qsizetype length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    const Read so = read(whole.left(length));
    EXPECT_FALSE(so.broken);
    EXPECT_EQ(so.asking, length >= asking().size());
    EXPECT_EQ(so.answered, length >= formatsEnd);
    EXPECT_EQ(so.ended, length == whole.size());
    if (so.answered) {
      EXPECT_EQ(so.contents.formats, offered.formats);
    }
    EXPECT_LE(so.contents.data.size(), offered.data.size());
  }
  EXPECT_EQ(read(whole).contents, offered);
  EXPECT_TRUE(read(asking() + formats({}) + end()).ended) << "an empty clipboard";
}

TEST(ClipboardTransfer, AnythingElseIsBroken) {
  for (const QByteArray& said :
       {QByteArray("hello\n"), asking() + "formats x\n", asking() + "formats -1\n",
        asking() + formats({"text/plain"}) + "stuff\n", asking() + formats({}) + "data text/plain -3\n",
        asking() + formats({}) + end() + "more"}) {
    SCOPED_TRACE(said.toStdString());
    EXPECT_TRUE(read(said).broken);
  }
}

} // namespace
} // namespace velmora
