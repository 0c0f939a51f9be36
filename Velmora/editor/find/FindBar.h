#pragma once
// The find bar's controls, laid out in one row 44 points high: the query
// field ("Find in document"), the count ("Find results"), "↑" and "↓" to
// step, "Done" to edit at the current match and "×" to close and go back.
// It only reports what the user does (the callbacks its owner sets) and
// shows what it is told; DocumentFindController decides. Escape and Return
// in the field are reported unless an input method is composing there.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class FindBar final : public QWidget {
public:
  static constexpr int kHeight = 44;

  explicit FindBar(QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QLabel* count() const { return count_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* doneButton() const { return done_; }
  QPushButton* closeButton() const { return close_; }

  // What the user does.
  std::function<void()> queryChanged;
  std::function<void(int delta)> step;
  std::function<void()> accept;
  std::function<void()> cancel;

  // The field's text, set without reporting it.
  void setQuery(const QString& query);
  void setCount(const QString& text);
  // The step and accept buttons work only with matches.
  void setHasMatches(bool has);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLineEdit* field_;
  QLabel* count_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* done_;
  QPushButton* close_;
  bool composing_ = false;
  bool settingQuery_ = false;
};

} // namespace velmora
