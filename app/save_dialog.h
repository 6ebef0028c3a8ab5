#pragma once
// The export's save dialog: proposes a file name, offers the filter entries,
// and remembers the confirmed path for the next export of the run.

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace updater {

// "Lua files (*.lua)|*.lua|All files (*.*)|*.*" as dialog name filters: the
// descriptions, which carry their patterns ("Lua files (*.lua)", "All files (*.*)").
QStringList NameFiltersFromPairs(const QString& filter);

class TSaveDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit TSaveDialog(QWidget* parent = nullptr);

  QString FileName;
  QString Filter;

  // Runs the dialog modally; true when the user confirmed, and FileName then
  // holds the chosen path.
  bool Execute();
};

}  // namespace updater
