// The session start's bouquets, channels and logos: the bouquets read
// through the plug-in, or in client and stream mode the other instance's
// current one; the channel the box shows made the current one; and every
// channel's logo from the logo folder, or the TV or radio stand-in. GUI
// thread only.
#include "BoxMenu.h"
#include "BoxWindow.h"

#include <QImage>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "Paths.h"
#include "TextHelpers.h"

using namespace boxwindow_parts;

namespace {

// A channel id that can stand in a file name as it is: nothing that could
// leave the logo folder or name another file.
bool UsableInFileName(std::string_view Id) {
  if (Id.empty() || Id.size() > 251 || Id.find("..") != std::string_view::npos) return false;
  for (const char c : Id) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::shared_ptr<TLogo> LoadLogoFile(const std::string& File, const std::string& ChannelID) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(File, error)) return nullptr;
  QImage picture;
  if (!picture.load(QString::fromStdString(File))) return nullptr;
  auto logo = std::make_shared<TLogo>();
  logo->Picture = std::move(picture);
  logo->File = File;
  logo->ChannelID = ChannelID;
  return logo;
}

// The "*.bmp" files of Folder by name, in name order.
std::vector<std::string> ListLogoFiles(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".bmp") continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads a bouquet record that must fill Plain exactly.
std::shared_ptr<TBouquet> ReadBouquet(const std::string& Plain) {
  TByteReader reader(Plain);
  auto bouquet = std::make_shared<TBouquet>();
  if (!bouquet->ReadFromStream(reader) || !reader.AtEnd()) return nullptr;
  return bouquet;
}

}  // namespace

// --- Bouquets, channels and logos

bool TBoxWindow::InitBouquets() {
  if (Mode() == pmStream) return true;
  const std::string loading = "loading bouquets...";
  SplashWhileStarting(loading);
  SetStatus(loading, true);
  LoadBouquets();
  if (!Box || Box->BouquetCount() == 0) return InitFailed("no bouquets found!");
  // The lists refill from the new bouquets at their next show.
  EmptyOSDLists();
  emit BouquetChanged();
  if (FrmOptions) FrmOptions->FillTimerBouquets(Box);
  int position = 0;
  {
    auto lock = Box->LockModel();
    const int at = Box->Bouquets.IndexOf(Box->CurrentBouquet().get());
    position = at >= 0 ? at : 0;
  }
  SwitchBouquet(position, nullptr);
  return true;
}

bool TBoxWindow::LoadBouquets() {
  if (!Box) return false;
  if (!LogoFiles) LogoFiles = ListLogoFiles(LogoFolder.empty() ? AppDir() + "logos/" : LogoFolder);
  const int mode = Mode();
  TKelbo& box = *Box;

  if (DrivesBox(mode) && (!box.DataLoaded || box.BouquetCount() == 0)) {
    // The plug-in appends what it reads: a list left from an earlier start
    // that failed would double.
    box.TakeRecord(TBouquets(), box.name);
    try {
      if (box.BoundInterface) box.BoundInterface->GetBouquets(box.Index);
    } catch (const std::exception&) {
      box.TakeRecord(TBouquets(), box.name);
    }
    if (box.BouquetCount() == 0) {
      Log(lcFunc, "no bouquets available");
      return false;
    }
  }

  if (mode == pmStream || mode == pmClient) {
    // The other instance's current bouquet. Its requests carry the mode's
    // credentials, as every request to that instance does.
    std::string url;
    if (mode == pmStream) {
      box.HttpClient->SetCredentials(Options->server_user, Options->server_pass);
      BuildObjectURL(Options->StreamServer, "aktbouquet", "", url);
    } else if (const auto server = CurrentServer()) {
      box.HttpClient->SetCredentials(server->user, server->pass);
      box.HttpClient->SetTimeoutMs(kServerObjectMs);
      BuildObjectURL(ServerHostPort(*server), "aktbouquet", "", url);
    }
    std::string plain;
    std::shared_ptr<TBouquet> bouquet;
    if (!url.empty() && FetchRecord(*box.HttpClient, url, plain)) bouquet = ReadBouquet(plain);
    if (!bouquet) {
      Log(lcFunc, "ERROR: the current bouquet could not be read (" + url + ")");
      return false;
    }
    {
      auto lock = box.LockModel();
      TBouquets bouquets;
      if (mode == pmStream) {
        bouquets.Add(bouquet->Data.Name, bouquet);
      } else {
        const int32_t at = bouquet->Data.BouquetIndex;
        if (at < 0 || at >= box.Bouquets.Count()) {
          Log(lcFunc, "ERROR: the server's bouquet " + std::to_string(at) + " is not in the list");
          return false;
        }
        for (int i = 0; i < box.Bouquets.Count(); ++i) {
          if (i == at)
            bouquets.Add(bouquet->Data.Name, bouquet);
          else
            bouquets.Add(box.Bouquets.Text(i), box.Bouquets.Get(i));
        }
      }
      box.TakeRecord(std::move(bouquets), box.name);
      box.SetCurrentBouquet(bouquet);
      box.SetCurrentChannel(bouquet->GetChannel(bouquet->LastChannelIndex));
    }
    box.CheckEPGData();
  }

  {
    // Bouquets read just now have channels without logos; the others keep
    // theirs (a client's zap replaces one bouquet of many).
    std::vector<std::shared_ptr<TBouquet>> bouquets;
    {
      auto lock = box.LockModel();
      for (const auto& item : box.Bouquets)
        for (const auto& channel : item.Object->Channels)
          if (!channel.Object->Logo) {
            bouquets.push_back(item.Object);
            break;
          }
    }
    for (const auto& bouquet : bouquets) LoadBouquetLogos(*bouquet, *LogoFiles);
  }

  if (DrivesBox(mode)) {
    // The channel the box shows now: the same id exactly, never a part of
    // one (and an empty id matches nothing).
    const std::string id =
        box.BoundInterface ? TrimSpaces(box.BoundInterface->GetCurrentChannelID(box.Index)) : "";
    {
      auto lock = box.LockModel();
      const auto take = [&box](const std::shared_ptr<TBouquet>& Bouquet, int Position) {
        box.SetCurrentBouquet(Bouquet);
        box.SetCurrentChannel(Bouquet->GetChannel(Position));
        Bouquet->LastChannelIndex = Position;
      };
      bool found = false;
      const int count = box.Bouquets.Count();
      const int last = Options ? Options->last_bouquet : 0;
      if (!id.empty() && last >= 0 && last < count) {
        const auto bouquet = box.Bouquets.Get(last);
        if (const int at = bouquet->IndexOfChannelId(id); at >= 0) {
          take(bouquet, at);
          found = true;
        }
      }
      for (int i = 0; !found && !id.empty() && i < count; ++i) {
        const auto bouquet = box.Bouquets.Get(i);
        if (const int at = bouquet->IndexOfChannelId(id); at >= 0) {
          take(bouquet, at);
          found = true;
        }
      }
      if (!found && count > 0) take(box.Bouquets.Get(0), 0);
      if (!box.HasCurrentChannel()) {
        auto stand = std::make_shared<TChannel>();
        stand->ChannelID = id;
        box.SetCurrentChannel(std::move(stand));
      }
    }
    if (BoxMenu) BoxMenu->BuildCompressionMenu();
    PumpMessages();
    if (box.DataLoaded)
      box.ChannelSetNextProgram(box.CurrentChannel());
    else
      box.ReadCurrentEPG(box.CurrentBouquet());
    return true;
  }

  // Client and stream mode: the current channel shows the logo of its place
  // in the list.
  auto lock = box.LockModel();
  if (box.BouquetCount() > 0) {
    const std::shared_ptr<TChannel> current = box.CurrentChannel();
    if (const auto listed = box.GetChannel(current->ChannelIndex)) current->Logo = listed->Logo;
  }
  return true;
}

void TBoxWindow::LoadBouquetLogos(TBouquet& Bouquet, const std::vector<std::string>& Files) {
  const std::string folder = LogoFolder.empty() ? AppDir() + "logos/" : LogoFolder;
  std::unique_lock<std::recursive_mutex> lock;
  if (Box) lock = Box->LockModel();
  for (const auto& item : Bouquet.Channels) LoadChannelLogo(*item.Object, folder, Files);
}

// Path is the logo folder with its trailing "/". The file named after the
// whole id comes first; then the first listed file whose name ends in the
// id's last six characters and ".bmp"; then the TV or radio stand-in.
void TBoxWindow::LoadChannelLogo(TChannel& Channel, const std::string& Path,
                                 const std::vector<std::string>& Files) {
  const std::string& id = Channel.ChannelID;
  std::shared_ptr<TLogo> logo;
  if (UsableInFileName(id)) logo = LoadLogoFile(Path + id + ".bmp", id);
  constexpr size_t kTail = 6;
  constexpr std::string_view kExtension = ".bmp";
  if (!logo && id.size() >= kTail) {
    const std::string_view tail = std::string_view(id).substr(id.size() - kTail);
    for (const std::string& name : Files) {
      if (name.size() < kTail + kExtension.size() || !UsableInFileName(name) ||
          !name.ends_with(kExtension))
        continue;
      if (std::string_view(name).substr(name.size() - kExtension.size() - kTail, kTail) != tail)
        continue;
      logo = LoadLogoFile(Path + name, id);
      break;
    }
  }
  if (!logo) logo = Channel.TV() ? TLogo::TVPicture() : TLogo::RadioPicture();
  Channel.Logo = std::move(logo);
}

