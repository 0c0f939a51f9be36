// A PDF whose page tree loops (a node listing itself or one above it among
// its kids, in plain objects, in a compressed object stream or in an
// update appended to the file) or runs too deep is never handed to Qt's PDF
// library, which would walk it for ever: its preview gives up on a worker,
// while ordinary files, those the program writes among them, still pass.
#include "Velmora/blocks/PdfPageTree.h"
#include "Velmora/blocks/WritingThumbnails.h"

#include "tests/Velmora/editor/EditorTestSupport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace velmora {
namespace {

// A PDF of these objects (numbered from 1, the catalog first), with its
// cross-reference table.
QByteArray pdfOf(const std::vector<QByteArray>& objects, const QByteArray& after = {}) {
  QByteArray out = "%PDF-1.5\n";
  std::vector<qsizetype> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += QByteArray::number(qsizetype(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(qsizetype(objects.size() + 1)) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qsizetype(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out + after;
}

// An object stream holding `objects` under the numbers given, deflated.
QByteArray objectStream(const std::vector<std::pair<int, QByteArray>>& objects) {
  QByteArray header;
  QByteArray body;
  for (const auto& [number, text] : objects) {
    header += QByteArray::number(number) + ' ' + QByteArray::number(body.size()) + ' ';
    body += text + '\n';
  }
  const QByteArray data = qCompress(header + body).mid(4); // zlib's own format
  return "<< /Type /ObjStm /N " + QByteArray::number(qsizetype(objects.size())) + " /First " +
         QByteArray::number(header.size()) + " /Filter /FlateDecode /Length " + QByteArray::number(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

TEST(PdfPageTree, LoopingOrBottomlessTreesAreRefusedAndOrdinaryOnesPass) {
  std::vector<QByteArray> deep{kCatalog};
  for (int i = 2; i < 2 + PdfPageTree::kMaxDepth + 2; ++i)
    deep.push_back("<< /Type /Pages /Kids [" + QByteArray::number(i + 1) + " 0 R] /Count 1 >>");
  deep.push_back(kPage);
  struct Case {
    const char* name;
    QByteArray pdf;
    bool walkable;
  };
  const Case cases[] = {
      {"one page", pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage}), true},
      {"two pages sharing nothing", pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", kPage, kPage}),
       true},
      {"the tree lists itself", pdfOf({kCatalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}), false},
      {"a node lists its parent",
       pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"}),
       false},
      {"written without spaces", pdfOf({kCatalog, "<</Type/Pages/Kids[2 0 R]/Count 1>>"}), false},
      {"a nested dictionary's kids", pdfOf({"<< /Type /Catalog /Pages << /Type /Pages /Kids [1 0 R] /Count 1 >> >>"}),
       false},
      {"a loop in an object stream",
       pdfOf({kCatalog, objectStream({{3, "<< /Type /Pages /Kids [4 0 R] >>"}, {4, "<< /Kids [3 0 R] >>"}}),
              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}),
       false},
      {"pages in an object stream",
       pdfOf({kCatalog, objectStream({{3, "<< /Type /Pages /Kids [4 0 R] >>"}, {4, kPage}})}), true},
      {"a loop in an appended update",
       pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage},
             "3 0 obj\n<< /Type /Pages /Kids [2 0 R] >>\nendobj\n"),
       false},
      {"deeper than any tree needs", pdfOf(deep), false},
      // An object whose "endobj" is damaged ends where the next one begins.
      {"a damaged end before a tree listing itself",
       pdfOf({kCatalog, "<< /Type /Pages /Kids [2 0 R] /Count 2 >>"}).replace("R >>\nendobj", "R >>\nendo\xe2j"),
       false},
      {"a damaged end before an ordinary tree",
       pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage}).replace("R >>\nendobj", "R >>\nendo"),
       true},
      {"no end before a node listing its parent",
       pdfOf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"})
           .replace("R >>\nendobj\n2 0 obj", "R >>\n2 0 obj"),
       false},
      {"a tree listing itself after a stream that never ends",
       pdfOf({kCatalog, "<< /Length 9 >>\nstream\n1 0 obj x", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}), false},
      {"no tree at all", "%PDF-1.4\n%%EOF\n", true},
      {"nothing", QByteArray(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfPageTree::walkable(c.pdf), c.walkable) << c.name;
}

TEST(PdfPageTree, APdfTheProgramWritesPasses) {
  testing::guiApplication();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Report.pdf"));
  {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
      if (page > 0) writer.newPage();
      painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(page + 1));
    }
  }
  EXPECT_TRUE(PdfPageTree::walkableFile(path));
  EXPECT_FALSE(PdfPageTree::walkableFile(folder.filePath(QStringLiteral("Missing.pdf"))));
}

TEST(PdfPageTree, APreviewOfATreeListingItselfGivesUpOnItsWorker) {
  testing::guiApplication();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Loop.pdf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdfOf({kCatalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}));
  file.close();
  // Shared: a worker left spinning outlives the test.
  auto previewed = std::make_shared<std::promise<QImage>>();
  std::future<QImage> preview = previewed->get_future();
  std::thread worker([previewed, path] { previewed->set_value(WritingThumbnails::preview(path, BlockKind::pdf)); });
  if (preview.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    worker.detach(); // spinning in the PDF library; the test process ends around it
    FAIL() << "the preview never gave up";
  }
  worker.join();
  EXPECT_TRUE(preview.get().isNull());
}

} // namespace
} // namespace velmora
