#pragma once
// The rows of the member list: names and points kept as the exact bytes the
// parser produced, decoded only to be shown.

#include <QAbstractTableModel>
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
  const std::vector<MemberRow>& Rows() const { return rows_; }

 private:
  std::vector<MemberRow> rows_;
};

}  // namespace updater
