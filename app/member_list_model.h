#pragma once
// The rows of the member list: names and points kept as the exact bytes the
// parser produced, decoded only to be shown.

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "standings/member_row.h"

namespace updater {

class MemberListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Clear();
  // Appends the rows at the end in one insertion, keeping their order.
  void Append(std::vector<MemberRow> rows);
  const std::vector<MemberRow>& Rows() const { return *rows_; }
  // The rows as they are now, kept whole by whoever holds them while the list
  // is emptied or refilled; no row is copied.
  std::shared_ptr<const std::vector<MemberRow>> Snapshot() const { return rows_; }

 private:
  std::shared_ptr<std::vector<MemberRow>> rows_ = std::make_shared<std::vector<MemberRow>>();
};

}  // namespace updater
