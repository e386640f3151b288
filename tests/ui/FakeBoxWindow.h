#pragma once
// A box window for the OSD forms' tests: a TBoxWindowBase whose video frame
// (VideoFrame, at VideoLeft/VideoTop in the window) holds Panel1 with the
// real forms (TBoxOSD made by OSDFormFactory), and a box built in code with
// three bouquets of TV and radio channels that have current and next
// programmes. The operations the forms call are counted and do what the box
// window does to the model (the current bouquet and channel), without a box
// on the network. Everything the forms read is settable.
//
// The test program owns the global Options; FakeOptions sets one up for a
// test and takes it away again.

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "ChannelProgram.h"
#include "DateTime.h"
#include "FakeMenuCommands.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "Options.h"

// A settings object as the global Options for the life of the scope.
struct FakeOptions {
  FakeOptions() {
    Previous = Options;
    Options = &Opt;
    Opt.osdshowtime = "5000";
  }
  ~FakeOptions() { Options = Previous; }
  FakeOptions(const FakeOptions&) = delete;
  FakeOptions& operator=(const FakeOptions&) = delete;

  TOptions Opt;
  TOptions* Previous = nullptr;
};

class FakeBoxWindow : public TBoxWindowBase {
 public:
  static constexpr int kVideoLeft = 5, kVideoTop = 30, kVideoWidth = 502, kVideoHeight = 355;

  // The window is shown (offscreen) with the video frame at its design place.
  explicit FakeBoxWindow(QWidget* Parent = nullptr) : TBoxWindowBase(Parent) {
    resize(kVideoLeft * 2 + kVideoWidth, kVideoTop + kVideoHeight + 40);
    VideoFrame = new QWidget(this);
    VideoFrame->setGeometry(kVideoLeft, kVideoTop, kVideoWidth, kVideoHeight);
    auto* layout = new QVBoxLayout(VideoFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(VideoFrame);
    layout->addWidget(Panel1);
    Video = new QWidget(Panel1);
    Video->setGeometry(0, 0, kVideoWidth, kVideoHeight);
    Forms = std::make_unique<TBoxOSD>(Panel1, OSDFormFactory(this));
    Box = MakeBox();
    show();
    QCoreApplication::processEvents();
  }
  ~FakeBoxWindow() override {
    // The forms are Panel1's children; they go first, while Box still lives.
    delete VideoFrame;
    VideoFrame = Panel1 = Video = nullptr;
  }

  // --- The box built in code

  // Programme Title running now: Elapsed of Duration minutes gone, the
  // texts as the EPG grabber leaves them.
  static TChannelProgram MakeProgram(const std::string& Title, int DurationMin, int ElapsedMin,
                                     TDateTime Now = 0) {
    TChannelProgram p;
    p.Title = Title;
    p.EventID = "ev-" + Title;
    p.DurationMin = std::to_string(DurationMin);
    p.DurationSec = std::to_string(DurationMin * 60);
    p.ElapsedMin = std::to_string(ElapsedMin);
    p.ElapsedSec = std::to_string(ElapsedMin * 60);
    if (Now == 0) Now = NowDateTime();
    p.Start = Now - ElapsedMin / 1440.0;
    p.Stop = p.Start + DurationMin / 1440.0;
    p.StartText = "20:15";
    p.StartTime = "20:15";
    p.Info1 = Title + " info";
    return p;
  }

  static std::shared_ptr<TChannel> MakeChannel(const std::string& Name, bool TV, int BouquetIndex,
                                               int ChannelIndex) {
    auto c = std::make_shared<TChannel>();
    c->Name = Name;
    c->ChannelID = "id-" + Name;
    c->IsTV = TV ? 1 : 0;
    c->BouquetIndex = BouquetIndex;
    c->ChannelIndex = ChannelIndex;
    c->GlobalIndex = BouquetIndex * 100 + ChannelIndex;
    c->Logo = TV ? TLogo::TVPicture() : TLogo::RadioPicture();
    c->CurrentProgram = MakeProgram(Name + " now", 60, 30);
    c->NextProgram = MakeProgram(Name + " next", 90, 0);
    c->NextProgram.Start = c->CurrentProgram.Stop;
    c->NextProgram.Stop = c->NextProgram.Start + 90 / 1440.0;
    c->NextProgram.StartText = "21:15";
    c->StreamInfo.AspectRatio = "16:9";
    c->StreamInfo.Resolution = "720x576";
    c->StreamInfo.AudioNames = "Deutsch,English,";
    c->StreamInfo.AudioPIDCount = 2;
    return c;
  }

  // "01. News": Das Erste, ZDF (TV), Radio Eins (radio); "02. Movies": Kino
  // 1, Kino 2, Kino 3; "03. Radio": Radio A, Radio B. The current bouquet is
  // the first, its first channel the current channel.
  static std::shared_ptr<TKelbo> MakeBox() {
    auto box = std::make_shared<TKelbo>();
    box->name = "Fake box";
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, bool>>>> layout = {
        {"01. News", {{"Das Erste", true}, {"ZDF", true}, {"Radio Eins", false}}},
        {"02. Movies", {{"Kino 1", true}, {"Kino 2", true}, {"Kino 3", true}}},
        {"03. Radio", {{"Radio A", false}, {"Radio B", false}}},
    };
    const auto lock = box->LockModel();
    for (int b = 0; b < static_cast<int>(layout.size()); ++b) {
      auto bouquet = std::make_shared<TBouquet>();
      bouquet->Data.Name = layout[b].first;
      bouquet->Data.BouquetIndex = b;
      for (int i = 0; i < static_cast<int>(layout[b].second.size()); ++i) {
        auto c = MakeChannel(layout[b].second[i].first, layout[b].second[i].second, b, i);
        bouquet->Channels.Add(c->Name, c);
      }
      box->Bouquets.Add(bouquet->Data.Name, bouquet);
    }
    auto first = box->Bouquets.Get(0);
    box->SetCurrentBouquet(first);
    box->SetCurrentChannel(first->GetChannel(0));
    box->SetCurrentBouquetIndex(0);
    box->SetCurrentChannelIndex(0);
    box->SelectedBouquetIndex = 0;
    box->BoxMode = "tv";
    return box;
  }

  // --- TBoxStatusSource

  bool Starting() const override { return IsStarting; }
  TChannelKind CurrentChannelKind() const override {
    if (!Box || !Box->HasCurrentChannel()) return ckNone;
    return Box->CurrentChannel()->TV() ? ckTV : ckRadio;
  }
  bool ReadStats(TVLCStats& Out) const override {
    if (!HasPlayer) return false;
    CopyStats(Stats, Out);
    return true;
  }
  TDateTime BoxNow() const override { return Now != 0 ? Now : NowDateTime(); }

  // --- IBoxActions

  bool ZapTo(std::shared_ptr<TChannel> Channel) override {
    ++ZapToCalls;
    LastZapped = Channel;
    if (Box && Channel) SetCurrent(Channel);
    return ZapResult;
  }
  bool SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool Force) override {
    ++SwitchChannelCalls;
    LastSwitched = Channel;
    LastForce = Force;
    if (OnBox && Channel) SetCurrent(Channel);
    return ZapResult;
  }
  void SwitchBouquet(int BouquetIndex, std::shared_ptr<TChannel> Channel) override {
    ++SwitchBouquetCalls;
    LastBouquetIndex = BouquetIndex;
    if (!Box) return;
    const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(BouquetIndex);
    if (!bouquet) return;
    Box->SetCurrentBouquet(bouquet);
    Box->SelectedBouquetIndex = BouquetIndex;
    int32_t index = 0;
    {
      const auto lock = Box->LockModel();
      std::shared_ptr<TChannel> c = Channel;
      if (!c && Box->HasCurrentChannel()) c = Box->CurrentChannel();
      bouquet->LastChannelIndex = c ? std::max(0, bouquet->IndexOfChannelId(c->ChannelID)) : 0;
      index = bouquet->Data.BouquetIndex;
    }
    Box->SetCurrentBouquetIndex(index);
    emit BouquetChanged();
  }
  bool SwitchBox(int) override { return false; }
  void SwitchStream(int, std::shared_ptr<TStreamItem>) override { ++SwitchStreamCalls; }
  void PlayStream() override {}
  void StopStream() override {}
  void RestartStream() override {}
  void PauseOrTimeshift() override {}
  void ToggleFullscreen() override { Fullscreen = !Fullscreen; }
  void SetVolume(int BarValue) override {
    ++SetVolumeCalls;
    VolumeValue = BarValue;
    emit VolumeChanged(BarValue);
  }
  void SetMute(bool Mute) override { Muted = Mute; }
  // As the box window: the stream information's choice; the PID switched
  // to is kept in AudioPid.
  bool SwitchAudioTrack(int Position) override {
    ++SwitchAudioCalls;
    if (!Box || !Box->HasCurrentChannel()) return false;
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    const auto lock = Box->LockModel();
    if (Position < 0 || Position >= static_cast<int>(channel->FillAudioTracks().Items.size()))
      return false;
    const int pid = channel->StreamInfo.AudioPidAt(Position);
    if (pid < 0) return false;
    channel->StreamInfo.SelectedAudioTrack = Position;
    AudioPid = pid;
    return true;
  }
  void BtnRecordOffClick(bool) override {}
  void BtnRecordONClick(bool) override {}
  TBoxCommandResult RunCommand(std::string_view, std::string_view) override {
    return TBoxCommandResult::Unknown;
  }
  void SetStatus(std::string_view Text, bool) override { Status = QString::fromUtf8(Text); }
  void ShowMessageFlat(const std::string& Text) override { Messages.push_back(Text); }
  IBoxMenuCommands* Commands() override { return &MenuCommands; }

  // --- IBoxView

  TKelbo* CurrentBox() const override { return Box.get(); }
  std::shared_ptr<TBouquet> CurrentBouquet() const override {
    return Box && Box->HasCurrentBouquet() ? Box->CurrentBouquet() : nullptr;
  }
  std::shared_ptr<TChannel> CurrentChannel() const override {
    return Box && Box->HasCurrentChannel() ? Box->CurrentChannel() : nullptr;
  }
  bool IsPlaying() const override { return Playing; }
  bool IsPaused() const override { return false; }
  bool IsRecording() const override { return Recording; }
  bool IsSwitching() const override { return false; }
  int Volume() const override { return VolumeValue; }
  bool IsMuted() const override { return Muted; }
  int ProgramMode() const override { return Mode; }
  QString StatusText() const override { return Status; }
  bool IsFullscreen() const override { return Fullscreen; }
  TBoxOSD* OSD() const override { return Forms.get(); }
  bool IsAlwaysOnTop() const override { return OnTop; }

  // --- The parts

  QWidget* VideoFrame = nullptr;
  QWidget* Panel1 = nullptr;
  QWidget* Video = nullptr;  // stands for the native video widget
  std::unique_ptr<TBoxOSD> Forms;
  std::shared_ptr<TKelbo> Box;
  TFakeMenuCommands MenuCommands;

  // --- Settable state

  bool IsStarting = false;
  bool HasPlayer = true;
  TVLCStats Stats{};
  TDateTime Now = 0;  // 0: the PC's clock
  bool Fullscreen = false;
  bool OnTop = false;
  int Mode = pmLive;
  int VolumeValue = 50;
  bool Muted = false;
  bool Playing = true;
  bool Recording = false;
  bool ZapResult = true;
  QString Status;

  // --- Calls counted

  int ZapToCalls = 0, SwitchChannelCalls = 0, SwitchBouquetCalls = 0, SetVolumeCalls = 0,
      SwitchStreamCalls = 0, SwitchAudioCalls = 0;
  int AudioPid = -1;  // the last PID SwitchAudioTrack switched to
  std::shared_ptr<TChannel> LastZapped, LastSwitched;
  bool LastForce = false;
  int LastBouquetIndex = -1;
  std::vector<std::string> Messages;  // the message boxes shown, in order

 private:
  // What a zap does to the model: Channel becomes the current channel, its
  // bouquet (when it is one of the box's) the current bouquet.
  void SetCurrent(const std::shared_ptr<TChannel>& Channel) {
    Box->SetCurrentChannel(Channel);
    Box->SetCurrentChannelIndex(Channel->ChannelIndex);
    emit ChannelChanged();
  }
};
