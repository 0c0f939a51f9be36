/*
 * Checks the words a link shows when a reader sees it instead of a bare address: the text with its
 * title, a title made from the address when none is stored, and a short name for where the link
 * leads. The last test fixes the JSON form. Each expectation works on a LinkMention alone, with no
 * library, so thought links are not looked up here.
 */
#include "core/model/LinkMention.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kThoughtLink = QStringLiteral("velmora://thought/3F2504E0-4F89-41D3-9A0C-0305E82C3301");
// An import address has two parts after the host, a UUID and a run of 64 characters.
const QString kImportLink =
    QStringLiteral("velmora://import/3F2504E0-4F89-41D3-9A0C-0305E82C3301/") + QString(64, QLatin1Char('a'));

TEST(LinkMention, ReadableTextAddsTheAddressToARealTitle) {
  const QString url = QStringLiteral("https://example.com/a");
  // A title that is absent, empty or equal to the address adds nothing, so the address stands
  // alone. The outer parentheses keep the macro from splitting its arguments at the comma inside
  // the braces.
  EXPECT_EQ((LinkMention{url, std::nullopt}.readableText()), url);
  EXPECT_EQ((LinkMention{url, QString()}.readableText()), url);
  EXPECT_EQ((LinkMention{url, url}.readableText()), url);
  EXPECT_EQ((LinkMention{url, QStringLiteral("Page")}.readableText()), QStringLiteral("Page (https://example.com/a)"));
}

TEST(LinkMention, FallbackTitle) {
  struct Case {
    QString url;
    QString title;
  };
  for (const Case& c : {
           Case{QStringLiteral("mailto:jane%20doe@example.com"), QStringLiteral("jane doe@example.com")},
           Case{QStringLiteral("mailto:a%FFb@example.com"), QStringLiteral("mailto:a%FFb@example.com")},
           Case{QStringLiteral("https://www.example.com"), QStringLiteral("example.com")},
           Case{QStringLiteral("https://www.example.com/"), QStringLiteral("example.com")},
           Case{QStringLiteral("https://example.com/docs/my-long_file-name.pdf"),
                QStringLiteral("my long file name.pdf")},
           Case{QStringLiteral("https://example.com/a/Caf%C3%A9%20Menu/"), QStringLiteral("Café Menu")},
           Case{QStringLiteral("https://example.com/100%25"), QStringLiteral("100%")},
           Case{QStringLiteral(" https://example.com/x-y "), QStringLiteral("x y")},
           Case{QStringLiteral("https://example.com/with space"), QStringLiteral("https://example.com/with space")},
           Case{QStringLiteral("example.com/page"), QStringLiteral("example.com/page")},
           Case{QStringLiteral("file:///tmp/a-b"), QStringLiteral("file:///tmp/a-b")},
       })
    EXPECT_EQ(LinkMention{c.url}.fallbackTitle(), c.title) << c.url.toStdString();
}

TEST(LinkMention, DomainIsTheWrittenHostWithoutALowerCaseWww) {
  struct Case {
    QString text;
    QString domain;
  };
  for (const Case& c : {
           Case{QStringLiteral("https://www.example.com/a"), QStringLiteral("example.com")},
           Case{QStringLiteral("https://WWW.Example.com/a"), QStringLiteral("WWW.Example.com")},
           Case{QStringLiteral("http://user@news.example.org:8080/x"), QStringLiteral("news.example.org")},
           Case{QStringLiteral("mailto:jane@example.com"), QStringLiteral("Email")},
           Case{kThoughtLink, QStringLiteral("Velmora")},
           Case{kImportLink, QStringLiteral("Imported file · this computer")},
           Case{QStringLiteral("not a link"), QStringLiteral("not a link")},
       })
    EXPECT_EQ(LinkMention{c.text}.domain(), c.domain) << c.text.toStdString();
}

TEST(LinkMentionJson, TitleIsOptionalAndUrlRequired) {
  // A missing title leaves its key out altogether, yet an explicit null is accepted on reading.
  EXPECT_EQ(encodeJson(LinkMention{QStringLiteral("u")}), QByteArray(R"({"url":"u"})"));
  EXPECT_EQ(decodeJson<LinkMention>(R"({"url":"u","title":null})"), LinkMention{QStringLiteral("u")});
  EXPECT_EQ(decodeJson<LinkMention>(R"({"url":"u","title":"T"})"),
            (LinkMention{QStringLiteral("u"), QStringLiteral("T")}));
  EXPECT_FALSE(decodeJson<LinkMention>(R"({"title":"T"})"));
  // A url of the wrong type fails the decode just as a missing one does.
  EXPECT_FALSE(decodeJson<LinkMention>(R"({"url":1})"));
}

} // namespace
