#pragma once
// The program's one window: the address and bidding fields, the switches, the
// "Parse" and "Export .lua" buttons, the member list, the export preview and
// the status line. Its handlers show what the shared refresh reports.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "settings/window_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace updater {

struct AddOnFile;
struct RefreshFault;
struct ReplaceQuestion;
class MemberListModel;
class StandingsRefresh;
class TSaveDialog;
class TStatusBar;

class TFormUpdate : public QWidget {
  Q_OBJECT
 public:
  explicit TFormUpdate(QWidget* owner = nullptr);
  ~TFormUpdate() override;

  // The rows of the member list as the export reads them.
  const MemberListModel& Members() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Components, in the order of declaration of the form.
  TStatusBar* StatusBar1;
  QPlainTextEdit* RichEdit1;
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

  // The download, the member list and the export's save, with the client
  // HttpCli1 whose events the handlers below show.
  StandingsRefresh* refresh_;

  void HttpCli1SessionConnected(const QString& status);
  void HttpCli1SocketError(const QString& status);
  void HttpCli1RequestDone(std::uint16_t errCode, const QString& status);
  void HttpCli1DocData(const QString& status);
  void HttpCli1DocEnd(const QString& status);
  void BitBtn1Click();
  void Button1Click();

  QString ConfigDir;
  // The values as read from config.ini, for fields the user has not changed.
  WindowSettings read_;
  // The file of this run's last export, kept in config.ini at the end; empty
  // before the first.
  QString exportFile_;
  // Whether the status line names a refused value, and what it showed before.
  bool refreshFaultShown_ = false;
  QString statusBeforeFault_;

  void FetchStandings();

  void CreateComponents();
  std::array<QLineEdit*, 5> NumberFields() const;
  std::array<QCheckBox*, 3> SwitchFields() const;
  std::array<QLineEdit*, 6> RefreshFields() const;
  void CentreOnScreen();
  void SetTabOrder();
  void BindHandlers();
  void ApplySettings(const WindowSettings& settings);
  WindowSettings CurrentSettings() const;
  BidSettings CurrentBidSettings() const;
  void SetStatus(const QString& text);
  // The values a refresh from config.ini could not use, as the fields hold them.
  std::vector<RefreshFault> RefreshFaults() const;
  QLineEdit* FieldOf(const RefreshFault& fault) const;
  // Marks each field that holds such a value, and names in the status line
  // the one in `edited` or else the first; the status line's text before
  // comes back once none is left.
  void ShowRefreshFaults(const QLineEdit* edited);
  bool CloseWithRefreshFaultsConfirmed(const std::vector<RefreshFault>& faults);
  void SaveSettingsReportingFailure() const;
  void SaveExport(const QString& path, const AddOnFile& file);
  bool ReplaceConfirmed(const ReplaceQuestion& question);
};

// The one window, set when the program creates it.
extern TFormUpdate* FormUpdate;

}  // namespace updater
