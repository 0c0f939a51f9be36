#include "Velmora/links/LinkDetector.h"
#include "Velmora/links/PublicSuffixes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct DetectionCase {
  const char* text;
  std::vector<std::pair<QString, QString>> links; // (visible text, address)
};

class LinkDetection : public testing::TestWithParam<DetectionCase> {};

TEST_P(LinkDetection, FindsExactlyTheAcceptedAddresses) {
  const QString text = QString::fromUtf8(GetParam().text);
  const std::vector<DetectedLink> found = detectLinks(text);
  std::vector<std::pair<QString, QString>> seen;
  for (const DetectedLink& link : found) seen.emplace_back(text.mid(link.start, link.length), link.url);
  EXPECT_EQ(seen, GetParam().links) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDetection,
    testing::Values(
        DetectionCase{"see example.com ", {{"example.com", "http://example.com"}}},
        DetectionCase{"docs.example.org/guide?x=1#top",
                      {{"docs.example.org/guide?x=1#top", "http://docs.example.org/guide?x=1#top"}}},
        DetectionCase{"www.example.com", {{"www.example.com", "http://www.example.com"}}},
        DetectionCase{"HTTPS://Example.com/a", {{"HTTPS://Example.com/a", "HTTPS://Example.com/a"}}},
        DetectionCase{"write to ada@example.org.", {{"ada@example.org", "mailto:ada@example.org"}}},
        DetectionCase{"mailto:ada@example.org", {{"mailto:ada@example.org", "mailto:ada@example.org"}}},
        DetectionCase{"ftp://example.com/file", {}}, DetectionCase{"javascript:alert(1)", {}},
        DetectionCase{"file.txt and notes.docx", {}}, DetectionCase{"version 2.5 of node.js", {}},
        DetectionCase{"(see example.com).", {{"example.com", "http://example.com"}}},
        DetectionCase{"en.wikipedia.org/wiki/Ada_(language)",
                      {{"en.wikipedia.org/wiki/Ada_(language)", "http://en.wikipedia.org/wiki/Ada_(language)"}}},
        DetectionCase{"[a link](https://example.com/x)", {{"https://example.com/x", "https://example.com/x"}}},
        DetectionCase{"example.com:8080/path", {{"example.com:8080/path", "http://example.com:8080/path"}}},
        DetectionCase{"example.com:port", {}}, DetectionCase{"http://", {}},
        DetectionCase{"ada@@example.org and @example.org", {}}, DetectionCase{"-bad-.com and a..b.com", {}},
        DetectionCase{"two: a.io, b.dev!", {{"a.io", "http://a.io"}, {"b.dev", "http://b.dev"}}},
        DetectionCase{"bücher.de", {{"bücher.de", "http://bücher.de"}}}, DetectionCase{"", {}}));

TEST(PublicSuffixes, TheTableComesFromTheListAndIgnoresCase) {
  EXPECT_GT(PublicSuffixes::topLevelDomains().size(), 1000u);
  for (const char* known : {"com", "ORG", "io", "uk", "de"})
    EXPECT_TRUE(PublicSuffixes::isTopLevelDomain(QString::fromLatin1(known))) << known;
  for (const char* unknown : {"txt", "js", "html", "", "co.uk"})
    EXPECT_FALSE(PublicSuffixes::isTopLevelDomain(QString::fromLatin1(unknown))) << unknown;
}

TEST(LinkDetection, AWholeAddressIsOnlyTextThatIsItsOwnAddress) {
  EXPECT_TRUE(isWholeAddress(u"example.com/page"));
  EXPECT_TRUE(isWholeAddress(u"https://example.com"));
  EXPECT_FALSE(isWholeAddress(u"Example page"));
  EXPECT_FALSE(isWholeAddress(u"see example.com"));
}

} // namespace
} // namespace velmora
