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

  // Shows `rows` in place of the rows before; none is copied.
  void Show(std::shared_ptr<const std::vector<MemberRow>> rows);
  const std::vector<MemberRow>& Rows() const { return *rows_; }

 private:
  std::shared_ptr<const std::vector<MemberRow>> rows_ =
      std::make_shared<const std::vector<MemberRow>>();
};

}  // namespace updater
