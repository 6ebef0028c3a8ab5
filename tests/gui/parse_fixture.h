#pragma once
// The window on a fresh folder, a "Parse" of an address, and what the list and
// the status line then show; standings pages and replies to serve.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "download/http_cli.h"
#include "refresh/standings_refresh.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/scripted_server.h"
#include "window/status_bar.h"
#include "window/updater.h"

namespace updater::test {

// The window's HTTP client and the refresh that holds it, by the names the window gives them.
inline THttpCli& ClientOf(const QWidget& window) { return *Find<THttpCli>(window, "HttpCli1"); }
inline StandingsRefresh& RefreshOf(const QWidget& window) {
  return *Find<StandingsRefresh>(window, "StandingsRefresh");
}

// Types `url` into the address and clicks "Parse".
inline void ParseAddress(const QWidget& window, const QByteArray& url) {
  Find<QLineEdit>(window, "Edit1")->setText(QString::fromLatin1(url));
  QTest::mouseClick(Find<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
}

// "Parse" of `page`, served on loopback as a reply of 200, to the end of its request.
inline void ParsePage(const QWidget& window, const QByteArray& page) {
  ScriptedServer server({{Reply(page)}});
  QSignalSpy done(&RefreshOf(window), &StandingsRefresh::Finished);
  ParseAddress(window, server.Url("/dkp/listmembers.php"));
  EXPECT_TRUE(done.wait(60000)) << "the request did not end";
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
  void Parse(const QByteArray& url) { ParseAddress(*window_, url); }
  // "Parse" of `url`, to the end of its request.
  void ParseToTheEnd(const QByteArray& url) {
    QSignalSpy done(&RefreshOf(*window_), &StandingsRefresh::Finished);
    Parse(url);
    EXPECT_TRUE(done.wait(10000)) << "the request did not end";
  }
  bool ClientReady() { return ClientOf(*window_).Ready(); }
  const QByteArray& PageBuffer() { return RefreshOf(*window_).Page(); }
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
