#include "window/status_bar.h"

#include <QLabel>

namespace updater {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
  text_->setObjectName(QStringLiteral("SimpleText"));
  text_->setTextFormat(Qt::PlainText);
  setSizeGripEnabled(false);
  // The text takes the whole bar whatever its length, so a new text repaints
  // the label without laying the bar out again: a download sets the count of
  // bytes once per batch it reads, up to hundreds of times a second.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addWidget(text_, 1);
}

QString TStatusBar::SimpleText() const { return text_->text(); }

void TStatusBar::SetSimpleText(const QString& text) {
  text_->setText(text);
  emit SimpleTextSet(text);
}

}  // namespace updater
