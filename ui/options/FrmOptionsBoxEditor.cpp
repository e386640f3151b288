// The options dialog's box editor: the selector CmbKelbo over the box list
// and the pages "General" and "Online" of PgcKelbo, which show the selected
// box and write every change into it at once; "New" and "Delete".

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "BoxInterface.h"
#include "FrmOptionsEditors.h"
#include "FrmOptionsWidgets.h"
#include "Host.h"
#include "Kelbo.h"
#include "Options.h"
#include "SettingsLists.h"
#include "TextHelpers.h"
#include "VLC.h"

using namespace editors;

namespace {

// BtnAddKelboClick refuses to add a box while the selector already has an entry with exactly this
// name. So only one unrenamed new box can exist at a time, and renaming it frees the name again.
constexpr const char* kNewBoxName = "new box";
// A new box's online compression preset, when the list has one there.
constexpr int kNewBoxOnlinePreset = 7;
// The VLC IP edit accepts at most this many characters. StoreKelboEditor also cuts the stored text
// through CutUtf8 with this same count, so both limits use one constant.
constexpr size_t kVlcIpBytes = 255;

}  // namespace

// BuildKelboEditor fills TabSheet2 and TabSheet9, so BuildBoxesPage must create those pages first.
// It must also create CmbKelbo, BtnAddKelbo and BtnDeleteKelbo first, because this method connects
// them at its end.
void TFrmOptions::BuildKelboEditor() {
  QGroupBox* box = NewGroup(TabSheet2, "GrpKelbo", "Box");
  QFormLayout* boxForm = NewForm(box);
  EdtKelboName = NewEdit(box, "EdtKelboName");
  EdtKelboIp = NewEdit(box, "EdtKelboIp");
  EdtKelboPort = NewNumEdit(box, "EdtKelboPort");
  EdtKelboUser = NewEdit(box, "EdtKelboUser");
  EdtKelboPass = NewEdit(box, "EdtKelboPass", true);
  CmbStreamType = NewCombo(box, "CmbStreamType", StreamTypeNames);
  AddRow(boxForm, "Name", EdtKelboName);
  AddRow(boxForm, "Box IP (LAN)", EdtKelboIp);
  AddRow(boxForm, "Box Port", EdtKelboPort);
  AddRow(boxForm, "Box User", EdtKelboUser);
  AddRow(boxForm, "Box Password", EdtKelboPass);
  AddRow(boxForm, "Stream Type", CmbStreamType);

  QGroupBox* telnet = NewGroup(TabSheet2, "GrpTelnet", "Telnet");
  QFormLayout* telnetForm = NewForm(telnet);
  EdtKelboTelnetPort = NewNumEdit(telnet, "EdtKelboTelnetPort");
  EdtKelboTelnetUser = NewEdit(telnet, "EdtKelboTelnetUser");
  EdtKelboTelnetPass = NewEdit(telnet, "EdtKelboTelnetPass", true);
  EdtKelboTelnetNhttpd = NewEdit(telnet, "EdtKelboTelnetNhttpd");
  AddRow(telnetForm, "Telnet Port", EdtKelboTelnetPort);
  AddRow(telnetForm, "Telnet User", EdtKelboTelnetUser);
  AddRow(telnetForm, "Telnet Password", EdtKelboTelnetPass);
  AddRow(telnetForm, "nhttpd-File", EdtKelboTelnetNhttpd);

  // The box group and the telnet group sit side by side with equal stretch. The page's stretch
  // below them keeps both groups at the top.
  auto* columns = new QHBoxLayout;
  columns->addWidget(box, 1);
  columns->addWidget(telnet, 1);
  auto* general = new QVBoxLayout(TabSheet2);
  general->setContentsMargins(4, 4, 4, 4);
  general->addLayout(columns);
  general->addStretch();

  QGroupBox* online = NewGroup(TabSheet9, "GrpOnline", "Online Usage");
  QFormLayout* onlineForm = NewForm(online);
  ChkOnlineUsage = NewCheck(online, "ChkOnlineUsage", "Activate");
  EdtVlcIp = NewEdit(online, "EdtVlcIp");
  EdtVlcIp->setMaxLength(static_cast<int>(kVlcIpBytes));
  EdtIpInet = NewEdit(online, "EdtIpInet");
  EdtVLCPort = NewNumEdit(online, "EdtVLCPort");
  EdtVLCUser = NewEdit(online, "EdtVLCUser");
  EdtVLCPass = NewEdit(online, "EdtVLCPass", true);
  CmbVlcCompOnline = NewCombo(online, "CmbVlcCompOnline");
  onlineForm->addRow(ChkOnlineUsage);
  AddRow(onlineForm, "IP (LOCAL)", EdtVlcIp);
  AddRow(onlineForm, "IP (INET)", EdtIpInet);
  AddRow(onlineForm, "VLC Control Port", EdtVLCPort);
  AddRow(onlineForm, "VLC User", EdtVLCUser);
  AddRow(onlineForm, "VLC Password", EdtVLCPass);
  AddRow(onlineForm, "Comp. Preset", CmbVlcCompOnline);
  auto* onlinePage = new QVBoxLayout(TabSheet9);
  onlinePage->setContentsMargins(4, 4, 4, 4);
  onlinePage->addWidget(online);
  onlinePage->addStretch();

  // Both a user's pick and any programmatic index change reload the editor. CmbKelboClick ignores
  // index -1, which is what a cleared selector reports.
  BindSelector(this, CmbKelbo, &TFrmOptions::CmbKelboClick, &TFrmOptions::CmbKelboClick);
  // Each keystroke, combo pick or toggle stores straight into the selected box. MayStore drops the
  // changes that LoadKelboEditor itself causes while it sets the controls.
  BindChanges(this,
              {EdtKelboName, EdtKelboIp, EdtKelboPort, EdtKelboUser, EdtKelboPass, CmbStreamType,
               EdtKelboTelnetPort, EdtKelboTelnetUser, EdtKelboTelnetPass, EdtKelboTelnetNhttpd,
               ChkOnlineUsage, EdtVlcIp, EdtIpInet, EdtVLCPort, EdtVLCUser, EdtVLCPass,
               CmbVlcCompOnline},
              &TFrmOptions::BtnUpdateKelboClick);
  connect(BtnAddKelbo, &QPushButton::clicked, this, &TFrmOptions::BtnAddKelboClick);
  connect(BtnDeleteKelbo, &QPushButton::clicked, this, &TFrmOptions::BtnDeleteKelboClick);
}

// Storing needs options, a shown dialog, a selected entry and no load in progress. Without the
// Loading check, each setText in LoadKelboEditor would write a half-loaded editor back into the
// box.
bool TFrmOptions::MayStore(const QComboBox* Selector) const {
  return Options && isVisible() && Selector->currentIndex() >= 0 && !Loading;
}

void TFrmOptions::LoadKelboEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(I);
  if (I != -1 && !box) return;
  const bool loading = Loading;
  Loading = true;
  // The Add button is bold exactly while the editor shows a new box's values rather than a stored
  // box.
  SetBold(BtnAddKelbo, !box);
  // A test's result belongs to the box it tested: every box shown starts
  // untested.
  ResetCheckStatus(LblCheckStatus);
  const auto notDetected = [this] { LblKelboTyp->setText(QStringLiteral("Typ: not detected")); };
  if (box) {
    EdtKelboName->setText(Q(box->name));
    EdtKelboIp->setText(Q(box->ip));
    EdtKelboPort->setText(Q(box->port));
    EdtKelboUser->setText(Q(box->user));
    EdtKelboPass->setText(Q(box->pass));
    SelectPosition(CmbStreamType, box->stream_type);
    EdtKelboTelnetPort->setText(Q(box->telnet_port));
    EdtKelboTelnetUser->setText(Q(box->telnet_user));
    EdtKelboTelnetPass->setText(Q(box->telnet_pass));
    EdtKelboTelnetNhttpd->setText(Q(box->telnet_nhttpd));
    ChkOnlineUsage->setChecked(box->isonline);
    EdtVlcIp->setText(Q(box->VLC->vlcip));
    EdtIpInet->setText(Q(box->ip_inet));
    EdtVLCPort->setText(Q(box->VLC->vlcport));
    EdtVLCUser->setText(Q(box->VLC->vlcuser));
    EdtVLCPass->setText(Q(box->VLC->vlcpass));
    SelectPosition(CmbVlcCompOnline, box->VLC->comppreset_online);
    if (!box->interface_box_name.empty())
      LblKelboTyp->setText(Q("Typ: " + box->interface_box_name));
    else
      notDetected();
  } else {
    // The values of a new box.
    EdtKelboName->setText(CmbKelbo->currentText());
    notDetected();
    EdtKelboIp->clear();
    EdtKelboPort->setText(Q(std::string(kDefaultBoxPort)));
    EdtKelboUser->clear();
    EdtKelboPass->clear();
    EdtKelboTelnetPort->setText(Q(std::string(kDefaultBoxTelnetPort)));
    EdtKelboTelnetUser->setText(Q(std::string(kDefaultBoxTelnetUser)));
    EdtKelboTelnetPass->clear();
    EdtKelboTelnetNhttpd->setText(Q(std::string(kDefaultBoxTelnetNhttpd)));
    ChkOnlineUsage->setChecked(false);
    EdtVlcIp->clear();
    EdtIpInet->clear();
    EdtVLCPort->setText(Q(std::string(kDefaultVlcPort)));
    EdtVLCUser->clear();
    EdtVLCPass->clear();
    // While there are fewer presets, a new box has no online preset.
    SelectPosition(CmbVlcCompOnline, kNewBoxOnlinePreset);
    // The stream type "http" is chosen by its name in StreamTypeNames rather than by a fixed
    // position.
    CmbStreamType->setCurrentIndex(LookupWord(StreamTypeNames, "http"));
  }
  // This restores the caller's flag, so a nested load never clears Loading for an outer load.
  Loading = loading;
}

void TFrmOptions::StoreKelboEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(I);
  if (!box) return;
  box->name = S(EdtKelboName->text());
  box->ip = S(EdtKelboIp->text());
  box->port = S(EdtKelboPort->text());
  box->user = S(EdtKelboUser->text());
  box->pass = S(EdtKelboPass->text());
  if (CmbStreamType->currentIndex() >= 0)
    box->stream_type = static_cast<uint8_t>(CmbStreamType->currentIndex());
  box->telnet_port = S(EdtKelboTelnetPort->text());
  box->telnet_user = S(EdtKelboTelnetUser->text());
  box->telnet_pass = S(EdtKelboTelnetPass->text());
  box->telnet_nhttpd = S(EdtKelboTelnetNhttpd->text());
  box->isonline = ChkOnlineUsage->isChecked();
  box->VLC->vlcip = CutUtf8(S(EdtVlcIp->text()), kVlcIpBytes);
  box->ip_inet = S(EdtIpInet->text());
  box->VLC->vlcport = S(EdtVLCPort->text());
  box->VLC->vlcuser = S(EdtVLCUser->text());
  box->VLC->vlcpass = S(EdtVLCPass->text());
  box->VLC->comppreset_online = CmbVlcCompOnline->currentIndex();
  // Only a box with a bound interface re-reads its type name here. Otherwise interface_box_name
  // and the label stay as they were.
  if (box->BoundInterface) {
    box->interface_box_name = box->BoundInterface->GetBoxName();
    LblKelboTyp->setText(Q("Typ: " + box->interface_box_name));
  }
}

void TFrmOptions::CmbKelboClick() {
  if (CmbKelbo->currentIndex() >= 0) LoadKelboEditor(CmbKelbo->currentIndex());
}

// The selector entry is renamed before storing, so the entry's text follows the name edit on every
// keystroke.
void TFrmOptions::BtnUpdateKelboClick() {
  if (!MayStore(CmbKelbo)) return;
  RenameEntry(CmbKelbo, EdtKelboName);
  StoreKelboEditor(CmbKelbo->currentIndex());
}

// Adding a box appends it, gives it the editor's new-box values, saves every box to the ini file
// and shows the new box selected.
void TFrmOptions::BtnAddKelboClick() {
  if (!Options) return;
  if (HasEntry(CmbKelbo, kNewBoxName)) {
    ShowMessage(std::string("\"") + kNewBoxName + "\" already exists!");
    return;
  }
  AddKelbo(*Options);
  // last is taken as the new box's position, one past the boxes that existed before AddKelbo.
  const int last = Options->Boxes.Count() - 1;
  // The new box takes the editors' values for a new box.
  {
    // The blocker stops the selector's index change from loading the still-empty box into the
    // editor. LoadKelboEditor(-1) then reads kNewBoxName from the current text.
    const QSignalBlocker quiet(CmbKelbo);
    CmbKelbo->addItem(QString::fromUtf8(kNewBoxName));
    CmbKelbo->setCurrentIndex(last);
  }
  // The defaults shown by the load at -1 are then stored into the new box at last.
  LoadKelboEditor(-1);
  StoreKelboEditor(last);
  WriteKelboes(IniFile(), *Options);
  // FillKelboCombos refills the selectors at kelbo_index and loads that box. Reselecting last
  // afterwards puts the new box back in the selector and the editor.
  FillKelboCombos();
  CmbKelbo->setCurrentIndex(last);
  LoadKelboEditor(last);
}

// The last remaining box can never be deleted. Deleting also needs the user's OK, and it is
// refused for the box that Hooks.ActiveBox returns.
void TFrmOptions::BtnDeleteKelboClick() {
  if (!Options || Options->Boxes.Count() < 2) return;
  const int index = CmbKelbo->currentIndex();
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(index);
  if (!box || !AskDelete(this, "Delete selected kelbo?")) return;
  if (Hooks.ActiveBox && Hooks.ActiveBox() == box.get()) {
    ShowMessage("Box is currently active and not deletable!");
    return;
  }
  DeleteKelbo(*Options, index);
  // The selection moves to the entry above the deleted one, or to the new first entry. For
  // example, deleting index 2 selects 1, and deleting index 0 selects 0.
  const int selected = index > 0 ? index - 1 : 0;
  WriteKelboes(IniFile(), *Options);
  FillKelboCombos();
  CmbKelbo->setCurrentIndex(selected);
  LoadKelboEditor(selected);
}
