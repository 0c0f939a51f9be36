#include "Velmora/library/SearchExcerpts.h"
#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"

#include <random>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Both ways of asking: folding the text here, or with the fold given, as
// the catalogue keeps it with a context label after it (which holds the
// query words, and must not count).
void expectSameAsGeneralExcerpt(const QString& text, const QString& query) {
  const SearchExcerpts excerpts(query);
  const QString expected = ThoughtMentionIndex::excerpt(text, query);
  EXPECT_EQ(excerpts.of(text), expected) << text.toStdString() << " / " << query.toStdString();
  if (SearchExcerpts::common(text)) {
    const std::string folded = foldedForMention(text).toStdString();
    EXPECT_EQ(excerpts.ofCommon(text, folded), expected) << text.toStdString() << " / " << query.toStdString();
    const std::string labelled = folded + foldedForMention(QStringLiteral(" · ") + query).toStdString();
    EXPECT_EQ(excerpts.ofCommon(text, labelled), expected) << text.toStdString() << " / " << query.toStdString();
  }
}

TEST(SearchExcerptsTest, EqualsTheGeneralExcerptOnChosenTexts) {
  const QString lead44(44, QLatin1Char('x'));
  const QString lead45(45, QLatin1Char('x'));
  const QString lead46(46, QLatin1Char('x'));
  const QString longTail = QString(300, QLatin1Char('y'));
  struct Case {
    QString text;
    QString query;
  };
  const Case cases[] = {
      // Where the window starts: just at, before and after the lead.
      {lead44 + QStringLiteral(" lantern ") + longTail, QStringLiteral("lantern")},
      {lead45 + QStringLiteral("lantern") + longTail, QStringLiteral("lantern")},
      {lead46 + QStringLiteral("lantern") + longTail, QStringLiteral("lantern")},
      {QStringLiteral("lantern at the start"), QStringLiteral("LANTERN")},
      // Letters that fold to two units (ß, ŉ) or lose a dot (İ) before the hit.
      {QStringLiteral("Straße ") + lead46 + QStringLiteral(" harbor plan"), QStringLiteral("harbor plan")},
      {QStringLiteral("ßßßß ŉŉ İİ ") + lead44 + QStringLiteral("strasse"), QStringLiteral("STRASSE")},
      {lead46 + QStringLiteral("Straße"), QStringLiteral("strasse")},
      {lead46 + QStringLiteral("Straße"), QStringLiteral("ss")},
      {QStringLiteral("café naïve échelle ") + lead46 + QStringLiteral(" Café"), QStringLiteral("cafe")},
      // The whole query missing: its first word that stands anywhere.
      {lead46 + QStringLiteral(" quiet ") + lead46 + QStringLiteral(" river"), QStringLiteral("river quiet")},
      {lead46 + QStringLiteral(" nothing here"), QStringLiteral("absent words")},
      {lead46, QStringLiteral("  ")},
      {lead46, QString()},
      {QString(), QStringLiteral("lantern")},
      // White space of every kind collapses; none leads or trails.
      {QStringLiteral("  a\t\tb\n\nc\u00A0\u0085d   ") + lead46 + QStringLiteral("  morn   "), QStringLiteral("morn")},
      {QStringLiteral("\n\n\nmorning"), QStringLiteral("morn")},
      // Full-width query letters fold to their usual forms.
      {lead46 + QStringLiteral("plan"), QStringLiteral("\uFF50\uFF4C\uFF41\uFF4E")},
      // Texts cut by the general excerpt: CR LF, marks, emoji, chips, wide letters.
      {lead46 + QStringLiteral("\r\n\r\nlantern"), QStringLiteral("lantern")},
      {QStringLiteral("cafe\u0301 ") + lead46 + QStringLiteral("lantern"), QStringLiteral("lantern")},
      {QStringLiteral("👩‍👩‍👧 ") + lead46 + QStringLiteral("lantern 🏮"), QStringLiteral("lantern")},
      {QStringLiteral("a \uFFFC chip ") + lead46 + QStringLiteral("lantern"), QStringLiteral("lantern")},
      {QStringLiteral("\uFF4C\uFF41\uFF4E\uFF54\uFF45\uFF52\uFF4E ") + lead46, QStringLiteral("lantern")},
  };
  for (const Case& c : cases) expectSameAsGeneralExcerpt(c.text, c.query);
  EXPECT_FALSE(SearchExcerpts::common(QStringLiteral("a\r\nb")));
  EXPECT_FALSE(SearchExcerpts::common(QStringLiteral("e\u0301")));
  EXPECT_TRUE(SearchExcerpts::common(QStringLiteral("Straße naïve\n\t\u00A0")));
}

TEST(SearchExcerptsTest, EqualsTheGeneralExcerptOnRandomTexts) {
  // Words and gaps of letters that fold to one unit, to two, or to
  // themselves, with the odd text the one-pass cut leaves alone.
  const QString pieces[] = {QStringLiteral("lantern"), QStringLiteral("Straße"),  QStringLiteral("café"),
                            QStringLiteral("ŉ"),       QStringLiteral("İ"),       QStringLiteral("river"),
                            QStringLiteral(" "),       QStringLiteral("\t\n"),    QStringLiteral("\u00A0"),
                            QStringLiteral("SS"),      QStringLiteral("e\u0301"), QStringLiteral("\r\n")};
  const QString queries[] = {
      QStringLiteral("lantern"), QStringLiteral("strasse"), QStringLiteral("CAFE river"),    QStringLiteral("ss"),
      QStringLiteral("i"),       QStringLiteral("ʼn"),      QStringLiteral("river lantern"), QStringLiteral("absent")};
  std::mt19937 random(7);
  int common = 0;
  for (int round = 0; round < 600; ++round) {
    QString text;
    const int count = static_cast<int>(random() % 80);
    for (int i = 0; i < count; ++i) {
      // The two last pieces are rare, so most texts stay common.
      const std::size_t piece = random() % 100 == 0 ? 10 + random() % 2 : random() % 10;
      text += pieces[piece];
    }
    common += SearchExcerpts::common(text) ? 1 : 0;
    for (const QString& query : queries) expectSameAsGeneralExcerpt(text, query);
  }
  EXPECT_GT(common, 300) << "most texts take the one-pass cut";
}

} // namespace
