#include "app/window_questions.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QStringList>

namespace updater {
namespace {

// Light enough that the field's text reads as well as on white.
constexpr QRgb kRefusedValueBackground = qRgb(0xFF, 0xD6, 0xD6);

}  // namespace

void ShowLinesWhole(QMessageBox& box, const QString& text) {
  // Plain text wraps a long line at any break the line-breaking rules allow,
  // which in a path is after "C:"; a preformatted paragraph is never broken.
  // An empty line is written as Qt writes an empty paragraph, which it keeps.
  QString html;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    html += line.isEmpty()
                ? QStringLiteral("<p style=\"-qt-paragraph-type:empty; margin:0\"><br /></p>")
                : QStringLiteral("<p style=\"white-space:pre; margin:0\">") + line.toHtmlEscaped() +
                      QStringLiteral("</p>");
  }
  box.setTextFormat(Qt::RichText);
  box.setText(html);
}

void MakeWindowQuestion(QMessageBox& box, const QWidget& window, const char* objectName,
                        const QString& text) {
  box.setObjectName(QLatin1String(objectName));
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(window.windowTitle());
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
}

void MarkRefusedValue(QLineEdit& field, const QString& reason) {
  QPalette palette = field.palette();
  palette.setColor(QPalette::Base, QColor(kRefusedValueBackground));
  field.setPalette(palette);
  field.setToolTip(reason);
  field.setAccessibleDescription(reason);
}

void UnmarkRefusedValue(QLineEdit& field) {
  field.setPalette(QPalette());
  field.setToolTip(QString());
  field.setAccessibleDescription(QString());
}

}  // namespace updater
