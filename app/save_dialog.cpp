#include "app/save_dialog.h"

namespace updater {

QStringList NameFiltersFromPairs(const QString& filter) {
  // Each description names its patterns in parentheses, which is where the
  // dialog reads them; the pattern parts are left out.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList nameFilters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) nameFilters << parts[i];
  return nameFilters;
}

TSaveDialog::TSaveDialog(QWidget* parent) : QFileDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  // No overwrite question; the dialog is our own widget so it behaves (and can
  // be driven) the same on every desktop.
  setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  setSizeGripEnabled(true);
}

bool TSaveDialog::Execute() {
  const QStringList nameFilters = NameFiltersFromPairs(Filter);
  setNameFilters(nameFilters);
  if (!nameFilters.isEmpty()) selectNameFilter(nameFilters.first());
  setDefaultSuffix(QString());
  if (!FileName.isEmpty()) selectFile(FileName);
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return false;
  FileName = selectedFiles().first();
  return true;
}

}  // namespace updater
