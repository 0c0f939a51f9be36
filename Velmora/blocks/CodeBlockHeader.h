#pragma once
// The strip over the top of a code block in the editor, 38 points high and
// as wide as the block's rounded background: the language button at the
// left (the language's name and a chevron; it opens the language picker),
// and at the right the continue-below button and the copy button.
//
// The language shown is the stored one resolved through the language table
// (case and aliases ignored), the stored string itself when the table does
// not know it, "Plain text" without one. The language and continue buttons
// work only while block controls may edit; copying needs only text, so it
// works in a read-only library too. A copy shows "Copied" (a check mark)
// until 1.5 seconds after the last copy.
//
// The rules are pure functions; the header only shows and reports clicks
// (its owner acts on them). GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/EditorControlButton.h"

#include "core/model/Block.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora {

namespace CodeHeaderRules {

inline constexpr double kHeight = 38;

// What the header's language button says for the block.
QString languageTitle(const Block& block);
QString languageLabel(const QString& title);

struct Frames {
  QRectF language;
  QRectF copy;
  QRectF continueBelow;
};
// For a header `width` wide whose language button would like `intrinsic`.
Frames frames(double width, double intrinsic);

} // namespace CodeHeaderRules

// The language button: its title, then a small chevron.
class CodeLanguageButton final : public EditorControlButton {
  Q_OBJECT
public:
  explicit CodeLanguageButton(QWidget* parent = nullptr);
  // The title's width, the chevron and their margins.
  double intrinsicWidth() const;
  void setChevron(const QIcon& chevron) { chevron_ = chevron; }
  void setInk(const QColor& ink) { ink_ = ink; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QIcon chevron_;
  QColor ink_;
};

class CodeBlockHeader final : public QWidget {
  Q_OBJECT
public:
  CodeBlockHeader(QString id, Appearance appearance, bool increasedContrast, QWidget* parent);

  const QString& id() const { return id_; }
  // Title, tooltips and labels, and which buttons work.
  void update(const Block& block, bool canEditBlockControls);
  // The copied look, or back to the normal one.
  void showCopied(bool copied);
  bool copiedShown() const { return copied_; }

  CodeLanguageButton& languageButton() const { return *language_; }
  EditorControlButton& copyButton() const { return *copy_; }
  EditorControlButton& continueButton() const { return *continue_; }

  std::function<void()> chooseLanguage;
  std::function<void()> copyCode;
  std::function<void()> continueBelow;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void layOut();

  QString id_;
  Appearance appearance_;
  CodeLanguageButton* language_;
  EditorControlButton* copy_;
  EditorControlButton* continue_;
  bool copied_ = false;
};

} // namespace velmora
