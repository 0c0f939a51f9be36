/*
 * Pins down which addresses LinkAddress::url accepts, how LinkURL splits an address into parts,
 * and which short label LinkAddress::domain shows for it. One parameterised test runs over four
 * groups of cases, each pairing an input with the absolute string expected back, or with nothing
 * when the address must be refused. The remaining tests call the parser, the percent decoder and
 * the label function directly.
 */
#include "core/interchange/LinkAddress.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kUuid = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
// 64 lower-case hexadecimal characters: ten digits replace the first ten letters, so the length
// stays the same. The import cases below cut or change the last one.
const QString kDigest = QString(64, u'a').replace(0, 10, QStringLiteral("0123456789"));

struct AddressCase {
  QString text;
  std::optional<QString> accepted; // the absolute string of the URL, or refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AddressCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << '"' << c.text.toStdString() << '"';
}

class LinkAddressUrl : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LinkAddressUrl, AcceptsOnlyTheFourKindsOfAddress) {
  const std::optional<LinkURL> link = LinkAddress::url(GetParam().text);
  // Stops the test when only one side has a value, so the expected string can be dereferenced
  // below whenever there is a link.
  ASSERT_EQ(link.has_value(), GetParam().accepted.has_value());
  if (link) {
    EXPECT_EQ(link->absoluteString(), *GetParam().accepted);
  }
}

AddressCase accepts(const QString& text, const QString& absolute) {
  return {text, absolute};
}
AddressCase accepts(const QString& text) {
  return {text, text};
}
AddressCase refuses(const QString& text) {
  return {text, std::nullopt};
}

// White space around an address is dropped, but inside it a space, tab, line feed or no-break
// space refuses it. A percent sign without two hexadecimal digits is itself encoded, so "a%zz"
// becomes "a%25zz", and a host outside ASCII turns into its "xn--" form. The refusals at the end
// cover a missing host, a port that is not a number, a character not allowed in a host, text after
// the closing bracket and a scheme starting with a digit.
INSTANTIATE_TEST_SUITE_P(
    Web, LinkAddressUrl,
    ::testing::Values(
        accepts(QStringLiteral("https://example.com/a/b?q=1#top")), accepts(QStringLiteral("http://example.com")),
        accepts(QStringLiteral(" \t https://example.com/a \n"), QStringLiteral("https://example.com/a")),
        accepts(QStringLiteral("HTTPS://Example.COM/A")), accepts(QStringLiteral("https://user:pw@example.com:8080/p")),
        accepts(QStringLiteral("https://[::1]:8080/")),
        // characters a URL may not hold are encoded, not refused
        accepts(QStringLiteral("https://de.wikipedia.org/wiki/Straße"),
                QStringLiteral("https://de.wikipedia.org/wiki/Stra%C3%9Fe")),
        accepts(QStringLiteral("https://example.com/a%zz?x=<1>"),
                QStringLiteral("https://example.com/a%25zz?x=%3C1%3E")),
        accepts(QStringLiteral("https://café.example/"), QStringLiteral("https://xn--caf-dma.example/")),
        refuses(QStringLiteral("https://example.com/a b")), refuses(QStringLiteral("https://example.com/a\tb")),
        refuses(QStringLiteral("https://example.com/a\nb")), refuses(QStringLiteral("https://example.com/a\u00A0b")),
        refuses(QStringLiteral("https://")), refuses(QStringLiteral("https:///path")),
        refuses(QStringLiteral("https:example.com")), refuses(QStringLiteral("https://example.com:80a/")),
        refuses(QStringLiteral("https://exa<mple.com/")), refuses(QStringLiteral("https://[::1]x/")),
        refuses(QStringLiteral("1https://example.com"))));

// The recipient needs an at sign, which may be written as %40; "mailto:ann" has none and is
// refused.
INSTANTIATE_TEST_SUITE_P(Mail, LinkAddressUrl,
                         ::testing::Values(accepts(QStringLiteral("mailto:ann@example.com")),
                                           accepts(QStringLiteral("MAILTO:ann@example.com")),
                                           accepts(QStringLiteral("mailto:ann%40example.com?cc=bo@example.com")),
                                           refuses(QStringLiteral("mailto:ann")), refuses(QStringLiteral("mailto:"))));

// The scheme matches in either case, but the host must be lower case: "Thought" is refused. A
// thought link takes one UUID and at most a closing slash; an extra path part, query, fragment,
// port or user refuses it. An import link also needs the digest. The last two cases give 63
// characters, then 64 with a capital at the end, so both the length and the lower case are
// required.
INSTANTIATE_TEST_SUITE_P(
    Internal, LinkAddressUrl,
    ::testing::Values(accepts(QStringLiteral("velmora://thought/") + kUuid),
                      accepts(QStringLiteral("velmora://thought/") + kUuid.toLower()),
                      accepts(QStringLiteral("velmora://thought/") + kUuid + u'/'),
                      accepts(QStringLiteral("VELMORA://thought/") + kUuid),
                      accepts(QStringLiteral("velmora://import/") + kUuid + u'/' + kDigest),
                      refuses(QStringLiteral("velmora://thought/not-a-uuid")),
                      refuses(QStringLiteral("velmora://thought/") + kUuid + QStringLiteral("/more")),
                      refuses(QStringLiteral("velmora://thought/") + kUuid + QStringLiteral("?x=1")),
                      refuses(QStringLiteral("velmora://thought/") + kUuid + QStringLiteral("#top")),
                      refuses(QStringLiteral("velmora://thought:80/") + kUuid),
                      refuses(QStringLiteral("velmora://me@thought/") + kUuid),
                      refuses(QStringLiteral("velmora://Thought/") + kUuid),
                      refuses(QStringLiteral("velmora://other/") + kUuid), refuses(QStringLiteral("velmora://thought")),
                      refuses(QStringLiteral("velmora://import/") + kUuid),
                      refuses(QStringLiteral("velmora://import/") + kUuid + u'/' + kDigest.chopped(1)),
                      refuses(QStringLiteral("velmora://import/") + kUuid + u'/' + kDigest.chopped(1) + u'A')));

// Text without a scheme is not completed into a web address, and a well-formed URL of another
// scheme is still refused. In "localhost:3000" the part before the colon takes the place of a
// scheme.
INSTANTIATE_TEST_SUITE_P(
    Other, LinkAddressUrl,
    ::testing::Values(refuses(QString()), refuses(QStringLiteral(" \n ")), refuses(QStringLiteral("example")),
                      refuses(QStringLiteral("example.com")), refuses(QStringLiteral("www.example.com/path")),
                      refuses(QStringLiteral("localhost:3000")), refuses(QStringLiteral("file:///etc/hosts")),
                      refuses(QStringLiteral("javascript:alert(1)")), refuses(QStringLiteral("ftp://example.com/f")),
                      refuses(QStringLiteral("data:text/plain,hi"))));

TEST(LinkAddress, ThoughtLinkGivesSchemeHostAndId) {
  const auto link = LinkAddress::url(QStringLiteral("velmora://thought/") + kUuid);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->scheme(), QStringLiteral("velmora"));
  EXPECT_EQ(link->host(), QStringLiteral("thought"));
  EXPECT_EQ(link->lastPathComponent(), kUuid);
}

TEST(LinkURL, PartsAreReadAsWrittenAndDecodedWhereThePlatformDecodes) {
  // One address exercises each part at once. Scheme and user stay as written, the host is
  // available both encoded and decoded (%61 is "a"), and the port is read as a number, so "0080"
  // gives 80.
  const auto link = LinkURL::parse(u"HTTPS://us%20er@WWW.Ex%61mple.com:0080/a/My%20File_v-2.pdf/?q#f");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->scheme(), QStringLiteral("HTTPS"));
  EXPECT_EQ(link->user(), QStringLiteral("us%20er"));
  EXPECT_EQ(link->encodedHost(), QStringLiteral("WWW.Ex%61mple.com"));
  EXPECT_EQ(link->host(), QStringLiteral("WWW.Example.com"));
  EXPECT_EQ(link->port(), 80);
  // The root slash is a component of its own, while the slash closing the path adds none.
  EXPECT_EQ(link->pathComponents(), (QStringList{u"/"_qs, u"a"_qs, u"My File_v-2.pdf"_qs}));
  EXPECT_EQ(link->lastPathComponent(), QStringLiteral("My File_v-2.pdf"));
  EXPECT_EQ(link->query(), QStringLiteral("q"));
  EXPECT_EQ(link->fragment(), QStringLiteral("f"));

  EXPECT_EQ(LinkURL::parse(u"https://[::1]/")->host(), QStringLiteral("::1"));
  // Without a path there is no last component, so the result is empty. A path of slashes alone
  // gives "/", and %FF, which is not valid UTF-8, gives an empty string instead of a damaged name.
  EXPECT_EQ(LinkURL::parse(u"https://example.com")->lastPathComponent(), QString());
  EXPECT_EQ(LinkURL::parse(u"https://example.com//")->lastPathComponent(), QStringLiteral("/"));
  EXPECT_EQ(LinkURL::parse(u"https://example.com/%FF")->lastPathComponent(), QString());
  // A mailto address has no authority part, so its host is absent rather than empty.
  EXPECT_FALSE(LinkURL::parse(u"mailto:a@b")->host().has_value());
}

TEST(LinkURL, PercentDecodingIsStrict) {
  EXPECT_EQ(removingPercentEncoding(u"a%20b%C3%A9"), QStringLiteral("a bé"));
  // These three bytes are U+FEFF, which must survive as a character and not be swallowed as a byte
  // order mark.
  EXPECT_EQ(removingPercentEncoding(u"%EF%BB%BFx"), QStringLiteral("\uFEFFx"));
  // In order: no hexadecimal digits, two escapes cut short, a byte UTF-8 never uses, a lead byte
  // without its continuation, an overlong slash and an encoded surrogate. Any of them makes the
  // whole result absent.
  for (const char16_t* bad : {u"%zz", u"%2", u"50%", u"%FF", u"%C3", u"%C0%AF", u"%ED%A0%80"})
    EXPECT_FALSE(removingPercentEncoding(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(LinkAddressDomain, PlaceLabels) {
  const std::pair<QString, QString> cases[] = {
      {u"https://www.example.com/a"_qs, u"example.com"_qs},
      {u"https://WWW.example.com/a"_qs, u"WWW.example.com"_qs},
      {u"https://Docs.Example.com:8443/x"_qs, u"Docs.Example.com"_qs},
      {u"velmora://thought/"_qs + kUuid, u"Velmora"_qs},
      {u"velmora://import/"_qs + kUuid + u'/' + kDigest, u"Imported file · this computer"_qs},
      {u"mailto:ann@example.com"_qs, u"Email"_qs},
      {u"not a link"_qs, u"not a link"_qs},
      {u" https://example.com "_qs, u"example.com"_qs},
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(LinkAddress::domain(text), label) << text.toStdString();
}

} // namespace
