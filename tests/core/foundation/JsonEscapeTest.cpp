// String escaping takes texts many units at a time; every unit must come out
// as a plain one-at-a-time escaper writes it, wherever it falls in a block.
#include "core/foundation/JsonEscape.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace {

void escapeByte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
  case '"': out += "\\\""; return;
  case '\\': out += "\\\\"; return;
  case '\n': out += "\\n"; return;
  case '\r': out += "\\r"; return;
  case '\t': out += "\\t"; return;
  case '\b': out += "\\b"; return;
  case '\f': out += "\\f"; return;
  }
  if (c < 0x20) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    return;
  }
  out += static_cast<char>(c);
}

// Works byte by byte with no check that the input is UTF-8, so malformed bytes come out as they
// went in.
std::string referenceEscape(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) escapeByte(out, static_cast<unsigned char>(c));
  return out;
}

// The UTF-16 form has to convert as well as escape: units are first joined into code points, and
// those from 0x80 up are written as raw UTF-8.
std::string referenceEscape(QStringView text) {
  std::string out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    // The bound on i + 1 makes a high surrogate at the very end count as a lone one. For a full
    // pair the extra step of i keeps the low half from being read again as a lone surrogate.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(c)) {
      // A lone surrogate has no UTF-8 form, so U+FFFD takes its place, as three bytes.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      escapeByte(out, static_cast<unsigned char>(c));
    } else {
      const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
      out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
  }
  return out;
}

// The escaper writes into a buffer the caller has sized and returns the end of what it wrote. The
// buffer is therefore made for the worst case and cut back afterwards. Here units means UTF-16
// units for a QStringView and bytes for a string_view.
std::string escaped(auto text, std::size_t units) {
  std::string out(kJsonEscapedBytesPerUnit * units + 1, '\0');
  char* end = escapeJsonText(text, out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// Mostly plain ASCII, with a unit of the given kinds now and then, so runs of
// every length meet block boundaries at every offset.
QString randomText(std::mt19937& random, int length) {
  // The loose surrogates may land next to each other, so the texts hold both lone halves and, by
  // chance, valid pairs.
  static const std::vector<char16_t> rare = {u'"',      u'\\',     u'\n',  u'\x01', u'\x1f', u'\x7f', u'é',
                                             u'\u2028', u'\uFFFF', 0xD83D, 0xDE00,  0xDC00,  0xD800};
  std::uniform_int_distribution<int> roll(0, 9);
  std::uniform_int_distribution<int> ascii(0x20, 0x7E);
  std::uniform_int_distribution<std::size_t> pick(0, rare.size() - 1);
  QString text;
  for (int i = 0; i < length; ++i)
    text += QChar(roll(random) == 0 ? rare[pick(random)] : static_cast<char16_t>(ascii(random)));
  return text;
}

TEST(JsonEscape, Utf16MatchesAUnitAtATimeEscaper) {
  std::mt19937 random(7);
  for (int length = 0; length <= 70; ++length) {
    for (int round = 0; round < 40; ++round) {
      const QString text = randomText(random, length);
      ASSERT_EQ(escaped(QStringView(text), static_cast<std::size_t>(text.size())), referenceEscape(QStringView(text)))
          << text.toStdString();
    }
  }
}

TEST(JsonEscape, Utf8MatchesAByteAtATimeEscaper) {
  std::mt19937 random(11);
  for (int length = 0; length <= 70; ++length) {
    for (int round = 0; round < 40; ++round) {
      // Any bytes: text that is not UTF-8 passes through apart from escapes.
      const QByteArray utf8 = randomText(random, length).toUtf8() + char(0xFF);
      const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
      ASSERT_EQ(escaped(view, view.size()), referenceEscape(view));
    }
  }
}

TEST(JsonEscape, WorstCaseFitsTheRoomAsked) {
  const QString controls(100, QChar(u'\x01'));
  const std::string out = escaped(QStringView(controls), 100);
  EXPECT_EQ(out.size(), 600u);
  const std::string bytes(100, '\x02');
  EXPECT_EQ(escaped(std::string_view(bytes), 100).size(), 600u);
}

} // namespace
