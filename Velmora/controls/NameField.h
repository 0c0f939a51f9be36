#pragma once
// A one-line field for a name of at most `longest` characters. Qt's own
// limit cuts a longer paste or drop without a word; here a paste (its keys,
// the context menu, the middle button) or a drop that doesn't fit keeps
// what fits, never half of a character, and says so: pastedTextCut(), which
// the place holding the field turns into cutNotice() where the person sees it.

#include <QLineEdit>

namespace velmora {

class NameField final : public QLineEdit {
  Q_OBJECT
public:
  NameField(const QString& text, qsizetype longest, QWidget* parent = nullptr);

  // The sentence that says a paste was cut.
  static QString cutNotice(qsizetype longest);
  // Inserts `text` over the selection, as much of it as fits.
  void insertWithin(const QString& text);

public Q_SLOTS:
  // The clipboard's text, as much as fits (the menu's Paste calls it by
  // name, as it calls any field's).
  void paste();

Q_SIGNALS:
  void pastedTextCut();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void pasteWithin(bool selection);
};

} // namespace velmora
