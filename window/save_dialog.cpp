#include "window/save_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <optional>

#include "window/system_save_dialog.h"

namespace updater {

QStringList ToolkitPatterns(const QString& windowsPatterns) {
  QStringList patterns;
  for (const QString& part : windowsPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString pattern = part.trimmed();
    patterns << pattern;
    if (pattern.endsWith(QLatin1String(".*")) && pattern.size() > 2) patterns << pattern.chopped(2);
  }
  return patterns;
}

TSaveDialog::TSaveDialog(QWidget* parent) : QFileDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  // No overwrite question. The toolkit's dialog is its own widget, so it
  // behaves (and can be driven) the same on every desktop.
  setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  setSizeGripEnabled(true);
  MatchAsWindowsDoes();
}

bool TSaveDialog::Execute() {
  entries_ = FilterEntries(Filter);
  if (!toolkitDialog_) {
    if (const std::optional<QString> chosen =
            RunSystemSaveDialog(parentWidget(), FileName, entries_)) {
      if (chosen->isEmpty()) return false;
      FileName = *chosen;
      return true;
    }
  }
  return ExecuteToolkitDialog();
}

bool TSaveDialog::ExecuteToolkitDialog() {
  QStringList nameFilters;
  for (const FilterEntry& entry : entries_) nameFilters << entry.description;
  setNameFilters(nameFilters);
  if (!nameFilters.isEmpty()) selectNameFilter(nameFilters.first());
  MatchEntry(0);
  setDefaultSuffix(QString());
  if (!FileName.isEmpty()) selectFile(FileName);
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return false;
  FileName = selectedFiles().first();
  return true;
}

void TSaveDialog::done(int result) {
  HideNameSuggestions();
  QFileDialog::done(result);
}

// Enter pressed while the suggestions for a typed name are open goes to their
// popup, which hands it to the name field; the field confirms the dialog, and
// the popup, left open by the toolkit, would stay over the window until the
// next click.
void TSaveDialog::HideNameSuggestions() {
  const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name != nullptr && name->completer() != nullptr) name->completer()->popup()->hide();
}

// The toolkit reads the patterns from a description's parentheses by its own
// rules, where "*.*" needs a dot, and when the user picks another entry it puts
// that entry's extension into the typed name. Here each entry matches what its
// patterns match on Windows, and the typed name stays, as there is no default
// extension.
void TSaveDialog::MatchAsWindowsDoes() {
  auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (types == nullptr || name == nullptr) return;
  // The combo box reports the new index before the dialog changes the name,
  // and its activation after.
  connect(types, &QComboBox::currentIndexChanged, this,
          [this, name] { typedName_ = name->text(); });
  connect(types, &QComboBox::activated, this, [this, name](int index) {
    MatchEntry(index);
    name->setText(typedName_);
  });
}

void TSaveDialog::MatchEntry(int index) {
  auto* model = findChild<QFileSystemModel*>();
  if (model != nullptr && index >= 0 && index < entries_.size())
    model->setNameFilters(ToolkitPatterns(entries_[index].patterns));
}

}  // namespace updater
