#include "window/member_list_model.h"

#include <iterator>

#include "refresh/displayed_text.h"
#include "refresh/shown_line.h"

namespace updater {

namespace {
enum Column { kMember, kDkps, kColumnCount };
}  // namespace

int MemberListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int MemberListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const MemberRow& row = (*rows_)[static_cast<std::size_t>(index.row())];
  // A name is UTF-8 after the name rule and shows exactly as the file holds it;
  // a very long one is shortened on screen only.
  if (index.column() == kMember) {
    const std::string shown = ShownLine(row.name);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  }
  return Decoded(row.points);
}

QVariant MemberListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  switch (section) {
    case kMember:
      return QStringLiteral("Member");
    case kDkps:
      return QStringLiteral("Dkps");
    default:
      return {};
  }
}

void MemberListModel::Show(std::shared_ptr<const std::vector<MemberRow>> rows) {
  if (rows == rows_) return;
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

}  // namespace updater
