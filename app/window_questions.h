#pragma once
// The window's own questions and field marks: a question box titled with the
// window's title, whose lines are each shown whole (a path is never broken
// after its drive's colon), and the mark of a field whose value a refresh
// cannot use.

#include <QString>

class QLineEdit;
class QMessageBox;
class QWidget;

namespace updater {

// Sets `box`'s text to `text`, each of its lines kept on one line of its own.
void ShowLinesWhole(QMessageBox& box, const QString& text);

// A question of `window`, with its title, the question icon and `text`,
// wrapped to the box's width; the caller adds the buttons.
void MakeWindowQuestion(QMessageBox& box, const QWidget& window, const char* objectName,
                        const QString& text);

// Marks `field` as holding a value a refresh cannot use: a reddish background,
// and `reason` as its tool tip and its description for a screen reader.
// Unmarking gives the field back its usual look.
void MarkRefusedValue(QLineEdit& field, const QString& reason);
void UnmarkRefusedValue(QLineEdit& field);

}  // namespace updater
