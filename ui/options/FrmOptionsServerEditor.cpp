// The options dialog's server editor: the selector CmbServers over the
// servers of client mode and the editor group (made with the page, the
// server test reads it), which writes every change into the selected server
// at once; "New" and "Delete".

#include "FrmOptionsEditors.h"
#include "Host.h"
#include "NumEdit.h"
#include "Options.h"
#include "SettingsLists.h"

using namespace editors;

namespace {

constexpr const char* kNewServerName = "new server";

}  // namespace

void TFrmOptions::BuildServerEditor() {
  BindSelector(this, CmbServers, &TFrmOptions::CmbServersClick, &TFrmOptions::CmbServersChange);
  BindChanges(this,
              {EdtServerName, EdtServerIp, EdtServerPort, EdtServerUser, EdtServerPassword,
               CmbServerCompPreset},
              &TFrmOptions::BtnUpdateServerClick);
  connect(BtnAddServer, &QPushButton::clicked, this, &TFrmOptions::BtnAddServerClick);
  connect(BtnDelServer, &QPushButton::clicked, this, &TFrmOptions::BtnDelServerClick);
}

void TFrmOptions::LoadServerEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TServerItem> server = Options->Servers.Get(I);
  if (!server) return;
  const bool loading = Loading;
  Loading = true;
  SetBold(BtnAddServer, false);
  // A test's result belongs to the server it tested.
  ResetCheckStatus(LblCheckServerStatus);
  EdtServerName->setText(Q(server->name));
  EdtServerIp->setText(Q(server->ip));
  EdtServerPort->setText(Q(server->port));
  EdtServerUser->setText(Q(server->user));
  EdtServerPassword->setText(Q(server->pass));
  // A server without a preset shows none.
  SelectPosition(CmbServerCompPreset, Options->CompPresets.IndexOf(server->comppreset.get()));
  Loading = loading;
}

void TFrmOptions::StoreServerEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TServerItem> server = Options->Servers.Get(I);
  if (!server) return;
  server->name = S(EdtServerName->text());
  server->ip = S(EdtServerIp->text());
  server->port = S(EdtServerPort->text());
  server->user = S(EdtServerUser->text());
  server->pass = S(EdtServerPassword->text());
  server->comppreset = Options->CompPresets.Get(CmbServerCompPreset->currentIndex());
}

void TFrmOptions::CmbServersClick() {
  if (CmbServers->currentIndex() >= 0) LoadServerEditor(CmbServers->currentIndex());
}

void TFrmOptions::CmbServersChange() { CmbServersClick(); }

void TFrmOptions::BtnUpdateServerClick() {
  if (!MayStore(CmbServers)) return;
  RenameEntry(CmbServers, EdtServerName);
  StoreServerEditor(CmbServers->currentIndex());
}

void TFrmOptions::BtnAddServerClick() {
  if (!Options) return;
  if (HasEntry(CmbServers, kNewServerName)) {
    ShowMessage(std::string("\"") + kNewServerName + "\" already exists!");
    return;
  }
  // The new server takes the values in the editors, under the new name.
  AddServer(*Options);
  const int last = Options->Servers.Count() - 1;
  {
    const bool loading = Loading;
    Loading = true;
    EdtServerName->setText(QString::fromUtf8(kNewServerName));
    Loading = loading;
  }
  StoreServerEditor(last);
  WriteServers(IniFile(), *Options);
  FillServerCombo();
  CmbServers->setCurrentIndex(last);
  LoadServerEditor(last);
}

void TFrmOptions::BtnDelServerClick() {
  if (!Options || Options->Servers.Count() < 2) return;
  const int index = CmbServers->currentIndex();
  const std::shared_ptr<TServerItem> server = Options->Servers.Get(index);
  if (!server || !AskDelete(this, "Delete selected server?")) return;
  const bool serving = Options->mode == pmServer || Options->mode == pmClient;
  if (serving && Hooks.ChosenServer && Hooks.ChosenServer() == server.get()) {
    ShowMessage("Server is currently active and not deletable!");
    return;
  }
  DeleteServer(*Options, index);
  const int selected = index > 0 ? index - 1 : 0;
  WriteServers(IniFile(), *Options);
  FillServerCombo();
  CmbServers->setCurrentIndex(selected);
  LoadServerEditor(selected);
}
