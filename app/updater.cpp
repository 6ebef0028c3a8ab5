#include "app/updater.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "app/displayed_text.h"
#include "app/locale_separator.h"
#include "app/member_list_model.h"
#include "app/refresh_faults.h"
#include "app/save_dialog.h"
#include "app/shown_line.h"
#include "app/standings_refresh.h"
#include "app/status_bar.h"
#include "app/status_texts.h"
#include "app/window_frame.h"
#include "app/window_questions.h"

namespace updater {

TFormUpdate* FormUpdate = nullptr;

namespace {

constexpr int kClientWidth = 715;
constexpr int kClientHeight = 457;

// The classic 8-point dialog font, or the nearest face with its metrics.
QFont FormFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

template <typename Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A caption's box grows to show the whole caption in whatever font stands in
// for the dialog font, into the free room up to `freeUpTo`, where the next
// control on its row begins.
void WidenToCaption(QWidget* widget, int freeUpTo) {
  const int room = std::max(widget->width(), freeUpTo - widget->x());
  widget->resize(std::clamp(widget->sizeHint().width(), widget->width(), room), widget->height());
}

// A bid field's caption, from the table that config.ini and the file read too.
QString Caption(std::string_view caption) {
  return QLatin1String(caption.data(), static_cast<qsizetype>(caption.size()));
}

QString LabelCaption(const BidNumberField& field) { return Caption(field.caption) + u':'; }

QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, int width, int freeUpTo,
                   const QString& caption) {
  auto* label = Place<QLabel>(parent, name, left, top, width, 13);
  label->setText(caption);
  WidenToCaption(label, freeUpTo);
  return label;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const char* name, int left, int width, int freeUpTo,
                         const QString& caption) {
  auto* box = Place<QCheckBox>(parent, name, left, 48, width, 17);
  box->setText(caption);
  // The captions were laid out for a small indicator with little space after it.
  box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
  WidenToCaption(box, freeUpTo);
  return box;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, int left, const char* caption) {
  auto* button = Place<QPushButton>(parent, name, left, 48, 75, 25);
  button->setText(QLatin1String(caption));
  button->setAutoDefault(false);
  return button;
}

QLineEdit* PlaceEdit(QWidget* parent, const char* name, int left, int width) {
  return Place<QLineEdit>(parent, name, left, 24, width, 21);
}

// The label above a field is its buddy, and a screen reader names the field
// after the label's caption without its colon ("URL", "Min dkps").
void LabelField(QLabel* label, QLineEdit* field) {
  label->setBuddy(field);
  QString name = label->text();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  field->setAccessibleName(name);
}

// The field's text as bytes. A field still showing what was read into it gives
// back exactly the bytes read, also where they were no valid text to show.
std::string Bytes(const QLineEdit* edit, const std::string& readBytes) {
  if (edit->text() == Decoded(readBytes)) return readBytes;
  return edit->text().toLocal8Bit().toStdString();
}

// Lines per text block of the preview. One block per line makes a long file
// slow to show; inside a block the lines are parted by line separators, which
// show as line breaks and read back as line ends.
constexpr int kPreviewLinesPerBlock = 16;

// Bytes of the file decoded and put into the preview at a time, so that a long
// file is never held once more as one whole decoded text.
constexpr std::size_t kPreviewPartBytes = std::size_t{1} << 20;

// The preview shows the file's first lines up to about this many bytes, and
// then how many bytes it leaves out: a longer preview takes the text control
// over a second to fill, and nobody reads that far in it. The file keeps them.
constexpr std::size_t kPreviewBytes = std::size_t{16} << 20;

// The first lines of `text` that hold at least `bytes` bytes, or all of it.
std::string_view LeadingLines(std::string_view text, std::size_t bytes) {
  const std::size_t lineEnd = text.find('\n', std::min(bytes, text.size()));
  return text.substr(0, lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
}

// One part of the file as the preview shows it: without CR, a line too long
// to read shortened, its lines grouped into blocks, counting the lines on
// from `line`.
QString PreviewPart(std::string_view bytes, int& line) {
  QString text = Decoded(ShownLines(bytes));
  text.remove(QLatin1Char('\r'));
  for (QChar& c : text) {
    if (c == u'\n' && ++line % kPreviewLinesPerBlock != 0) c = QChar::LineSeparator;
  }
  return text;
}

// The preview shows the file's lines; the line ends are the file's business,
// so the file's last line end is not shown either. The parts end at line
// ends, which no multi-byte character holds.
void ShowPreview(QPlainTextEdit& preview, std::string_view fileText) {
  const std::size_t lastShown = fileText.find_last_not_of('\r');
  if (lastShown != std::string_view::npos && fileText[lastShown] == '\n')
    fileText = fileText.substr(0, lastShown);
  if (fileText.ends_with('\r')) fileText.remove_suffix(1);
  std::string_view shown = LeadingLines(fileText, kPreviewBytes);
  const std::size_t notShown = fileText.size() - shown.size();
  int line = 0;
  auto nextPart = [&shown, &line] {
    const std::string_view part = LeadingLines(shown, kPreviewPartBytes);
    shown.remove_prefix(part.size());
    return PreviewPart(part, line);
  };
  QTextDocument& document = *preview.document();
  const bool undoRedo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  preview.setPlainText(nextPart());
  QTextCursor end(&document);
  end.movePosition(QTextCursor::End);
  while (!shown.empty()) end.insertText(nextPart());
  if (notShown > 0) end.insertText(Decoded(NotShownNote(notShown)));
  document.setUndoRedoEnabled(undoRedo);
}

// The remembered file as the save dialog proposes it: in its folder, or by
// its name alone where the folder is gone, as the system's dialog would not
// open on a folder that does not exist.
QString ExportProposal(const QString& rememberedPath) {
  const QFileInfo file(rememberedPath);
  return file.absoluteDir().exists() ? rememberedPath : file.fileName();
}

}  // namespace

TFormUpdate::TFormUpdate(QWidget* owner) : QWidget(owner, FormWindowFlags()) {
  CreateComponents();
  UseSmallCaptionKeepingTaskbarButton(*this);
  SetTabOrder();
  BindHandlers();
  ConfigDir = ConfigDirFrom(QDir::currentPath());
  ApplySettings(LoadSettings(ConfigDir + QStringLiteral("config.ini")));
  CentreOnScreen();
}

TFormUpdate::~TFormUpdate() {
  SaveSettingsReportingFailure();
  if (FormUpdate == this) FormUpdate = nullptr;
}

void TFormUpdate::CentreOnScreen() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = rect();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TFormUpdate::CreateComponents() {
  setObjectName(QStringLiteral("FormUpdate"));
  setWindowTitle(
      QStringLiteral("This program extract info from EQDKP standings webpage for Quorvane"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(FormFont());
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  const auto& [minBid, maxBid, take, timer, timerBid] = kBidNumberFields;
  Label1 = PlaceLabel(this, "Label1", 8, 8, 25, 400, QStringLiteral("URL:"));
  Label2 = PlaceLabel(this, "Label2", 400, 8, 46, 456, LabelCaption(minBid));
  Label3 = PlaceLabel(this, "Label3", 456, 8, 49, 512, LabelCaption(maxBid));
  Label4 = PlaceLabel(this, "Label4", 512, 8, 28, 568, LabelCaption(take));
  Label5 = PlaceLabel(this, "Label5", 568, 8, 29, 624, LabelCaption(timer));
  Label6 = PlaceLabel(this, "Label6", 624, 8, 44, kClientWidth, LabelCaption(timerBid));

  StatusBar1 = Place<TStatusBar>(this, "StatusBar1", 0, 438, kClientWidth, 19);

  RichEdit1 = Place<QPlainTextEdit>(this, "RichEdit1", 0, 352, kClientWidth, 86);
  RichEdit1->setReadOnly(true);
  RichEdit1->setFrameShape(QFrame::NoFrame);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFocusPolicy(Qt::ClickFocus);
  RichEdit1->setBackgroundRole(QPalette::ToolTipBase);
  QPalette previewPalette = RichEdit1->palette();
  previewPalette.setColor(QPalette::Base, previewPalette.color(QPalette::ToolTipBase));
  previewPalette.setColor(QPalette::Text, Qt::black);
  RichEdit1->setPalette(previewPalette);
  RichEdit1->setFont(FormFont());
  RichEdit1->setTabStopDistance(48);  // half an inch, as rich text controls place tabs

  Edit1 = PlaceEdit(this, "Edit1", 8, 385);
  BitBtn1 = PlaceButton(this, "BitBtn1", 456, "Parse");

  ListView1 = Place<QTreeView>(this, "ListView1", 0, 80, kClientWidth, 272);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->header()->setSectionsClickable(false);
  ListView1->header()->setSectionsMovable(false);
  ListView1->header()->setSectionResizeMode(QHeaderView::Stretch);

  const auto& [webDkps, autoUpdate, secretBids] = kBidSwitchFields;
  CheckBox1 = PlaceCheckBox(this, "CheckBox1", 8, 97, 112, QStringLiteral("Allow float values"));
  Button1 = PlaceButton(this, "Button1", 552, "Export .lua");
  CheckBox2 = PlaceCheckBox(this, "CheckBox2", 112, 81, 200, Caption(webDkps.caption));
  Edit2 = PlaceEdit(this, "Edit2", 400, 49);
  Edit3 = PlaceEdit(this, "Edit3", 456, 49);
  Edit4 = PlaceEdit(this, "Edit4", 512, 49);
  CheckBox3 = PlaceCheckBox(this, "CheckBox3", 200, 113, 320, Caption(autoUpdate.caption));
  Edit5 = PlaceEdit(this, "Edit5", 568, 49);
  Edit6 = PlaceEdit(this, "Edit6", 624, 49);
  CheckBox4 = PlaceCheckBox(this, "CheckBox4", 320, 81, 456, Caption(secretBids.caption));

  for (const auto& [label, field] :
       {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3},
        std::pair{Label4, Edit4}, std::pair{Label5, Edit5}, std::pair{Label6, Edit6}})
    LabelField(label, field);

  // Where the form creates its HTTP client: the refresh holds it.
  refresh_ = new StandingsRefresh(this);
  refresh_->setObjectName(QStringLiteral("StandingsRefresh"));
  ListView1->setModel(&refresh_->Members());

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->FileName = QStringLiteral("Quorvane.lua");
  SaveDialog1->Filter = QStringLiteral("Lua files (*.lua)|*.lua|All files (*.*)|*.*");
}

void TFormUpdate::SetTabOrder() {
  const QWidget* const order[] = {Edit1,   Edit2,     Edit3,     Edit4,     Edit5,
                                  Edit6,   CheckBox1, CheckBox2, CheckBox3, CheckBox4,
                                  BitBtn1, Button1,   ListView1};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TFormUpdate::BindHandlers() {
  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { TApplication::Guarded([this] { BitBtn1Click(); }); });
  connect(Button1, &QPushButton::clicked, this,
          [this] { TApplication::Guarded([this] { Button1Click(); }); });
  // Enter in the address starts "Parse", as in an address bar.
  connect(Edit1, &QLineEdit::returnPressed, this,
          [this] { TApplication::Guarded([this] { BitBtn1Click(); }); });
  connect(CheckBox1, &QCheckBox::toggled, refresh_, &StandingsRefresh::SetAllowFloats);
  for (QLineEdit* field : RefreshFields())
    connect(field, &QLineEdit::textChanged, this, [this, field] { ShowRefreshFaults(field); });
  connect(refresh_, &StandingsRefresh::SessionConnected, this, [this](const QString& status) {
    TApplication::Guarded([&] { HttpCli1SessionConnected(status); });
  });
  connect(refresh_, &StandingsRefresh::SocketError, this, [this](const QString& status) {
    TApplication::Guarded([&] { HttpCli1SocketError(status); });
  });
  connect(refresh_, &StandingsRefresh::RequestDone, this,
          [this](std::uint16_t errCode, const QString& status) {
            TApplication::Guarded([&] { HttpCli1RequestDone(errCode, status); });
          });
  // The client itself drops what these two throw, as it drops the data batch.
  connect(refresh_, &StandingsRefresh::DocData, this, &TFormUpdate::HttpCli1DocData);
  connect(refresh_, &StandingsRefresh::DocEnd, this, &TFormUpdate::HttpCli1DocEnd);
}

const MemberListModel& TFormUpdate::Members() const { return refresh_->Members(); }

// The bid fields' controls, in the order of the bid fields' tables.
std::array<QLineEdit*, 5> TFormUpdate::NumberFields() const {
  return {Edit2, Edit3, Edit4, Edit5, Edit6};
}

// The address and the bid numbers: what a refresh reads of the fields.
std::array<QLineEdit*, 6> TFormUpdate::RefreshFields() const {
  return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
}

std::array<QCheckBox*, 3> TFormUpdate::SwitchFields() const {
  return {CheckBox2, CheckBox3, CheckBox4};
}

void TFormUpdate::closeEvent(QCloseEvent* event) {
  const std::vector<RefreshFault> faults = RefreshFaults();
  if (!faults.empty() && !CloseWithRefreshFaultsConfirmed(faults)) {
    event->ignore();
    return;
  }
  event->accept();
  // Closing the main window ends the event loop, whatever else is open.
  QCoreApplication::quit();
}

void TFormUpdate::ApplySettings(const WindowSettings& settings) {
  read_ = settings;
  Edit1->setText(Decoded(settings.url));
  for (std::size_t i = 0; i < std::size(kBidNumberFields); ++i)
    NumberFields()[i]->setText(Decoded(settings.*kBidNumberFields[i].text));
  CheckBox1->setChecked(settings.allowFloats);
  for (std::size_t i = 0; i < std::size(kBidSwitchFields); ++i)
    SwitchFields()[i]->setChecked(settings.*kBidSwitchFields[i].ticked);
  const QString remembered = ExportFileFromSettings(settings.exportFile);
  if (!remembered.isEmpty()) SaveDialog1->FileName = ExportProposal(remembered);
}

WindowSettings TFormUpdate::CurrentSettings() const {
  // Without an export in this run the remembered file is left to config.ini
  // as it stands at the end: another window may have exported since.
  return {CurrentBidSettings(), Bytes(Edit1, read_.url), CheckBox1->isChecked(),
          exportFile_.isEmpty() ? std::string() : ExportFileForSettings(exportFile_)};
}

BidSettings TFormUpdate::CurrentBidSettings() const {
  BidSettings bids;
  for (std::size_t i = 0; i < std::size(kBidNumberFields); ++i) {
    std::string BidSettings::*const text = kBidNumberFields[i].text;
    bids.*text = Bytes(NumberFields()[i], read_.*text);
  }
  for (std::size_t i = 0; i < std::size(kBidSwitchFields); ++i)
    bids.*kBidSwitchFields[i].ticked = SwitchFields()[i]->isChecked();
  return bids;
}

void TFormUpdate::SaveSettingsReportingFailure() const {
  try {
    SaveSettings(ConfigDir + QStringLiteral("config.ini"), CurrentSettings());
  } catch (const std::exception& error) {
    // The program is ending; the user still learns that the values were not kept.
    TApplication::ShowException(FailureText(error));
  }
}

void TFormUpdate::SetStatus(const QString& text) {
  refreshFaultShown_ = false;
  StatusBar1->SetSimpleText(text);
}

std::vector<RefreshFault> TFormUpdate::RefreshFaults() const {
  return updater::RefreshFaults(Bytes(Edit1, read_.url), CurrentBidSettings(),
                                LocaleDecimalSeparator());
}

QLineEdit* TFormUpdate::FieldOf(const RefreshFault& fault) const {
  if (!fault.number) return Edit1;
  return NumberFields()[static_cast<std::size_t>(fault.number - std::begin(kBidNumberFields))];
}

void TFormUpdate::ShowRefreshFaults(const QLineEdit* edited) {
  const std::vector<RefreshFault> faults = RefreshFaults();
  for (QLineEdit* field : RefreshFields()) UnmarkRefusedValue(*field);
  for (const RefreshFault& fault : faults)
    MarkRefusedValue(*FieldOf(fault), RefreshFaultText(fault));
  if (faults.empty()) {
    if (refreshFaultShown_) SetStatus(statusBeforeFault_);
    return;
  }
  const auto named = std::find_if(faults.begin(), faults.end(), [&](const RefreshFault& fault) {
    return FieldOf(fault) == edited;
  });
  if (!refreshFaultShown_) statusBeforeFault_ = StatusBar1->SimpleText();
  SetStatus(RefreshFaultText(named == faults.end() ? faults.front() : *named));
  refreshFaultShown_ = true;
}

// Going back is the default: a closing window is no moment to lose the
// scheduled refresh by a slip of Enter.
bool TFormUpdate::CloseWithRefreshFaultsConfirmed(const std::vector<RefreshFault>& faults) {
  QMessageBox question(this);
  MakeWindowQuestion(question, *this, "CloseWithRefusedValuesQuestion",
                     CloseWithRefreshFaultsQuestion(faults));
  QPushButton* goBack = question.addButton(QStringLiteral("Go back"), QMessageBox::RejectRole);
  goBack->setObjectName(QStringLiteral("GoBackButton"));
  QPushButton* closeAnyway =
      question.addButton(QStringLiteral("Close anyway"), QMessageBox::DestructiveRole);
  closeAnyway->setObjectName(QStringLiteral("CloseAnywayButton"));
  question.setDefaultButton(goBack);
  question.setEscapeButton(goBack);
  question.exec();
  return question.clickedButton() == closeAnyway;
}

void TFormUpdate::BitBtn1Click() { FetchStandings(); }

// The preview goes with the list it was made of.
void TFormUpdate::FetchStandings() {
  if (refresh_->Fetch(Bytes(Edit1, read_.url))) RichEdit1->clear();
}

void TFormUpdate::HttpCli1SessionConnected(const QString& status) { SetStatus(status); }

void TFormUpdate::HttpCli1SocketError(const QString& status) { SetStatus(status); }

void TFormUpdate::HttpCli1RequestDone(std::uint16_t, const QString& status) {
  if (!status.isEmpty()) SetStatus(status);
}

void TFormUpdate::HttpCli1DocData(const QString& status) { SetStatus(status); }

// The list holds the body's rows now, which no preview was made of.
void TFormUpdate::HttpCli1DocEnd(const QString& status) {
  RichEdit1->clear();
  SetStatus(status);
}

// The file's text is built before the dialog opens: a download that ends
// while the dialog is open may refill the list, and empties the preview, but
// the file gets the text of the list that the click exported.
void TFormUpdate::Button1Click() {
  const std::optional<AddOnFile> file = refresh_->MakeAddOnFile(CurrentBidSettings());
  if (!file) {
    SetStatus(refresh_->Status());
    return;
  }
  ShowPreview(*RichEdit1, file->text);
  if (SaveDialog1->Execute()) SaveExport(SaveDialog1->FileName, *file);
  RichEdit1->appendPlainText(QString());
}

// A save that fails throws, and the message box shows why; the path is kept
// for the next run only once the file is written.
void TFormUpdate::SaveExport(const QString& path, const AddOnFile& file) {
  if (refresh_->Save(path, file,
                     [&](const ReplaceQuestion& question) { return ReplaceConfirmed(question); }))
    exportFile_ = path;
  SetStatus(refresh_->Status());
}

// No is the default: the file that lists members stays unless the user says so.
bool TFormUpdate::ReplaceConfirmed(const ReplaceQuestion& asked) {
  QMessageBox question(this);
  MakeWindowQuestion(question, *this, "ReplaceQuestion", QString());
  ShowLinesWhole(question, asked.question);
  question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  question.setDefaultButton(QMessageBox::No);
  return question.exec() == QMessageBox::Yes;
}

}  // namespace updater
