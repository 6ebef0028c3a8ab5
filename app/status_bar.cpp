#include "app/status_bar.h"

#include <QLabel>

namespace updater {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
  text_->setObjectName(QStringLiteral("SimpleText"));
  text_->setTextFormat(Qt::PlainText);
  setSizeGripEnabled(false);
  addWidget(text_, 1);
}

QString TStatusBar::SimpleText() const { return text_->text(); }

void TStatusBar::SetSimpleText(const QString& text) {
  text_->setText(text);
  emit SimpleTextSet(text);
}

}  // namespace updater
