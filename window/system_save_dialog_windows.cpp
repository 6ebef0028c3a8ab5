#include "window/system_save_dialog.h"

#include <windows.h>

#include <commdlg.h>

#include <QDir>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace updater {
namespace {

// Room for the longest path the system takes.
constexpr std::size_t kPathRoom = 32768;

HWND OwnerWindow(QWidget* owner) {
  if (owner == nullptr || QGuiApplication::platformName() != QLatin1String("windows"))
    return nullptr;
  return reinterpret_cast<HWND>(owner->window()->winId());
}

// "description\0patterns\0" for each entry, and one more "\0" at the end.
std::wstring FilterText(const QList<FilterEntry>& entries) {
  std::wstring text;
  for (const FilterEntry& entry : entries) {
    text += entry.description.toStdWString() + L'\0';
    text += entry.patterns.toStdWString() + L'\0';
  }
  return text + L'\0';
}

}  // namespace

std::optional<QString> RunSystemSaveDialog(QWidget* owner, const QString& fileName,
                                           const QList<FilterEntry>& entries) {
  std::vector<wchar_t> path(kPathRoom, L'\0');
  const std::wstring proposal = QDir::toNativeSeparators(fileName).toStdWString();
  proposal.copy(path.data(), std::min(proposal.size(), path.size() - 1));
  const std::wstring filter = FilterText(entries);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = OwnerWindow(owner);
  dialog.lpstrFilter = entries.isEmpty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  // No default extension: a name is kept as typed. No overwrite question, and
  // neither the folder nor a read-only file is refused here: writing then
  // fails with the export's own message.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_READONLY;
  if (GetSaveFileNameW(&dialog) == 0) return QString();
  // As the system spells it, so messages about the file name it so too.
  return QString::fromWCharArray(path.data());
}

}  // namespace updater
