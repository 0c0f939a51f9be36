#pragma once
// UTF-16 text with a gap where it was last edited: an edit moves the gap to
// itself, so it costs the distance from the last edit and its own length,
// not the length of the text behind it (typing goes on in one place). The
// gap grows by half the text when an insertion does not fit.

#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

class GapText {
public:
  void assign(QStringView text);
  qsizetype size() const { return static_cast<qsizetype>(units_.size()) - gapLength(); }

  // Whether the characters [position, position + count) read `text`.
  bool reads(qsizetype position, qsizetype count, QStringView text);
  // The characters [position, position + count).
  QString mid(qsizetype position, qsizetype count);
  // [position, position + removed) replaced by `text`.
  void replace(qsizetype position, qsizetype removed, QStringView text);

  // The whole text.
  QString toString() const;

private:
  qsizetype gapLength() const { return gapEnd_ - gapStart_; }
  // Puts the gap at `position` of the text.
  void moveGap(qsizetype position);
  // Makes the gap at least `length` long.
  void widenGap(qsizetype length);

  std::vector<char16_t> units_;
  qsizetype gapStart_ = 0;
  qsizetype gapEnd_ = 0;
};

} // namespace velmora
