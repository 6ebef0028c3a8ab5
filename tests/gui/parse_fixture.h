#pragma once
// The window on a fresh folder, a "Parse" of an address, and what the list and
// the status line then show; standings pages and replies to serve.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/status_bar.h"
#include "app/updater.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/form_update_probe.h"
#include "tests/support/scripted_server.h"

namespace updater::test {

// Ten lines per member: the link on the second, the points seven lines below it.
inline QByteArray MemberLines(const QByteArray& nameBytes, const QByteArray& points) {
  return "<tr>\r\n<td><a href=\"viewmember.php?s=&amp;name=" + nameBytes + "\">" + nameBytes +
         "</a></td>\r\n<td>1</td>\r\n<td>2</td>\r\n<td>3</td>\r\n<td>4</td>\r\n<td>5</td>\r\n"
         "<td>6</td>\r\n"
         "<td class=\"positive\">" +
         points + "</td>\r\n</tr>\r\n";
}

inline QByteArray Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class ParseTest : public InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
    QObject::connect(Status(), &TStatusBar::SimpleTextSet, Status(),
                     [this](const QString& text) { shown_ << text; });
  }
  void TearDown() override {
    window_.reset();
    InTemporaryFolder::TearDown();
  }

  TStatusBar* Status() { return Find<TStatusBar>(*window_, "StatusBar1"); }
  void Parse(const QByteArray& url) {
    Find<QLineEdit>(*window_, "Edit1")->setText(QString::fromLatin1(url));
    QTest::mouseClick(Find<QPushButton>(*window_, "BitBtn1"), Qt::LeftButton);
  }
  bool ClientReady() { return TFormUpdateProbe::HttpCli(*window_).Ready(); }
  QList<QStringList> ShownRows() {
    const QAbstractItemModel* model = Find<QTreeView>(*window_, "ListView1")->model();
    QList<QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row)
      rows << QStringList{model->index(row, 0).data().toString(),
                          model->index(row, 1).data().toString()};
    return rows;
  }

  std::unique_ptr<TFormUpdate> window_;
  QStringList shown_;
};

}  // namespace updater::test
