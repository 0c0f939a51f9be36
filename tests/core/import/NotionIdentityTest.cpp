#include "core/import/NotionIdentity.h"

#include "core/foundation/Identifiers.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kID = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");

TEST(NotionIdentity, FindsTheLastWholePageIdInAText) {
  struct Case {
    QString text;
    std::optional<QString> id;
  };
  const QString digits31 = kID.first(31);
  for (const Case& c : {
           Case{QStringLiteral("Project Notes ") + kID + QStringLiteral(".html"), kID},
           Case{QStringLiteral("Notes 01234567-89AB-CDEF-0123-456789ABCDEF.md"), kID},
           Case{QStringLiteral("Parent ") + kOther + QStringLiteral("/Child ") + kID + QStringLiteral(".md"), kID},
           Case{QStringLiteral("Run a") + kID + QStringLiteral(".md"), std::nullopt},
           Case{QStringLiteral("Short ") + digits31 + QStringLiteral(".md"), std::nullopt},
           Case{QStringLiteral("Plain.md"), std::nullopt},
       })
    EXPECT_EQ(NotionIdentity::pageID(c.text), c.id) << c.text.toStdString();
}

TEST(NotionIdentity, FindsThePageIdOfANotionWebLink) {
  struct Case {
    const char* url;
    std::optional<QString> id;
  };
  for (const Case& c : {
           Case{"https://www.notion.so/Project-Notes-0123456789abcdef0123456789abcdef", kID},
           Case{"HTTP://team.notion.site/0123456789abcdef0123456789abcdef/", kID},
           Case{"https://notion.so./Page-0123456789abcdef0123456789abcdef", kID},
           Case{"https://notion.com/fedcba9876543210fedcba9876543210?p=01234567-89ab-cdef-0123-456789abcdef", kID},
           Case{"https://notion.so/Page-fedcba9876543210fedcba9876543210?p=x0123456789abcdef0123456789abcdef",
                kOther},
           Case{"ftp://notion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://me:pw@notion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://notnotion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://example.com/0123456789abcdef0123456789abcdef", std::nullopt},
       })
    EXPECT_EQ(NotionIdentity::pageID(QUrl(QString::fromLatin1(c.url))), c.id) << c.url;
}

TEST(NotionIdentity, StableIdsAreDeterministicVersionFiveUuids) {
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("page:") + kID), QStringLiteral("DBB3663F-E1C9-593D-8BC9-80CB583C875D"));
  EXPECT_EQ(NotionIdentity::stableID(u"abc"), QStringLiteral("E8A5CA8C-3DD7-52D5-8F8F-E97A3EBEC983"));
  for (const QString& key : {QStringLiteral("page:x"), QStringLiteral("block:x:0"), QStringLiteral("")}) {
    const QString id = NotionIdentity::stableID(key);
    EXPECT_TRUE(readsAsUuid(id));
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id[14], QLatin1Char('5'));
    EXPECT_TRUE(QStringLiteral("89AB").contains(id[19]));
  }
  EXPECT_NE(NotionIdentity::stableID(u"page:x"), NotionIdentity::stableID(u"date:x"));
}

} // namespace
