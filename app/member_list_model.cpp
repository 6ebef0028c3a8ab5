#include "app/member_list_model.h"

#include <iterator>

#include "app/displayed_text.h"
#include "app/shown_line.h"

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

void MemberListModel::Clear() {
  if (rows_->empty()) return;
  beginResetModel();
  // A new vector: a snapshot taken before keeps the rows it had.
  rows_ = std::make_shared<std::vector<MemberRow>>();
  endResetModel();
}

void MemberListModel::Append(std::vector<MemberRow> rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  // Into an empty list the rows move whole, without a second copy of a long
  // list; rows that a snapshot shares are copied before they grow.
  if (rows_->empty()) {
    rows_ = std::make_shared<std::vector<MemberRow>>(std::move(rows));
  } else {
    if (rows_.use_count() > 1) rows_ = std::make_shared<std::vector<MemberRow>>(*rows_);
    rows_->insert(rows_->end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
  }
  endInsertRows();
}

}  // namespace updater
