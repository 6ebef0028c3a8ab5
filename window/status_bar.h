#pragma once
// The status line: one text across the whole bar.

#include <QStatusBar>

class QLabel;

namespace updater {

class TStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  QString SimpleText() const;
  void SetSimpleText(const QString& text);

 signals:
  // Every text set, also one equal to the text before.
  void SimpleTextSet(const QString& text);

 private:
  QLabel* text_;
};

}  // namespace updater
