#pragma once
// The program's one window: the address and bidding fields, the switches, the
// "Parse" and "Export .lua" buttons, the member list, the export preview and
// the status line. Its handlers are thin glue over the subsystems.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download/http_cli.h"
#include "export/lua_export.h"
#include "settings/window_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace updater {

class MemberListModel;
class TSaveDialog;
class TStatusBar;

class TFormUpdate : public QWidget {
  Q_OBJECT
 public:
  explicit TFormUpdate(QWidget* owner = nullptr);
  ~TFormUpdate() override;

  // The rows of the member list as the export reads them.
  const MemberListModel& Members() const { return *members_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Tests and benchmarks drive the handlers directly through this class.
  friend class TFormUpdateProbe;

  // Components, in the order of declaration of the form.
  TStatusBar* StatusBar1;
  QPlainTextEdit* RichEdit1;
  THttpCli* HttpCli1;
  QLineEdit* Edit1;
  QLabel* Label1;
  QPushButton* BitBtn1;
  QTreeView* ListView1;
  QCheckBox* CheckBox1;
  QPushButton* Button1;
  TSaveDialog* SaveDialog1;
  QCheckBox* CheckBox2;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit4;
  QCheckBox* CheckBox3;
  QLineEdit* Edit5;
  QLabel* Label5;
  QLineEdit* Edit6;
  QLabel* Label6;
  QCheckBox* CheckBox4;

  MemberListModel* members_;

  void HttpCli1SessionConnected();
  void HttpCli1SocketError();
  void HttpCli1RequestDone(THttpRequest rqType, std::uint16_t errCode);
  void HttpCli1DocBegin();
  void HttpCli1DocData(const char* buffer, int len);
  void HttpCli1DocEnd();
  void BitBtn1Click();
  void Button1Click();

  QByteArray PageBuffer;
  // Where the last reply's body begins in PageBuffer: a relocation's or a
  // refused first try's body may lie in front of it.
  std::size_t lastBodyStart_ = 0;
  // The fetched address's fragment, without '#' (a "pool=<id>" picks the
  // pool of a points export); empty without one.
  std::string fragment_;
  QString ConfigDir;
  // The values as read from config.ini, for fields the user has not changed.
  WindowSettings read_;
  // The file of this run's last export, kept in config.ini at the end; empty
  // before the first.
  QString exportFile_;

  void FetchStandings();

  void CreateComponents();
  void CentreOnScreen();
  void SetTabOrder();
  void BindHandlers();
  void ApplySettings(const WindowSettings& settings);
  WindowSettings CurrentSettings() const;
  BidSettings CurrentBidSettings() const;
  void SetStatus(const QString& text);
  void SaveSettingsReportingFailure() const;
  void SaveExport(const QString& path, std::string_view fileText, std::size_t members);
  bool ReplaceWithEmptyListConfirmed(const QString& path);
};

// The one window, set when the program creates it.
extern TFormUpdate* FormUpdate;

}  // namespace updater
