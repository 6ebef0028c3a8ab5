#pragma once
// The export's save dialog: proposes a file name, offers the filter entries,
// and remembers the confirmed path for the next export of the run. On Windows
// it is the system's own save dialog; elsewhere, and in the tests, it is the
// toolkit's dialog, whose patterns then match names as Windows matches them.

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "window/filter_entries.h"

namespace updater {

// The toolkit's name patterns that match what Windows' own patterns match:
// "*.*" matches every name and "name.*" a name without extension too, since
// Windows sees a name without a dot as one that ends in a dot.
QStringList ToolkitPatterns(const QString& windowsPatterns);

class TSaveDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit TSaveDialog(QWidget* parent = nullptr);

  QString FileName;
  QString Filter;

  // Runs the dialog modally; true when the user confirmed, and FileName then
  // holds the chosen path.
  bool Execute();

  // The suites drive the toolkit's dialog, which they can answer; their entry
  // points call this before any test runs. The program never does.
  static void UseToolkitDialog(bool use = true) { toolkitDialog_ = use; }

  // The toolkit dialog closes together with the name field's suggestions.
  void done(int result) override;

 private:
  static inline bool toolkitDialog_ = false;

  // The entries of the toolkit dialog's run, and the name typed before the
  // user picked another entry.
  QList<FilterEntry> entries_;
  QString typedName_;

  bool ExecuteToolkitDialog();
  void MatchAsWindowsDoes();
  void MatchEntry(int index);
  void HideNameSuggestions();
};

}  // namespace updater
