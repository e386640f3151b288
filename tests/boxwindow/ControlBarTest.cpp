// The control bar on a box window: the play-button state table, the volume
// bar's press and drag, the sound switch without a player, the enabled
// controls per mode, the logo, and the play, pause and record buttons
// through the window's real zap, time-shift, recording and server stream.

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <fstream>
#include <functional>

#include "ControlBarFixture.h"
#include "ChannelLogo.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Info.h"
#include "OSDForms.h"
#include "Recorder.h"

namespace controlbar_test {

namespace fs = std::filesystem;

uintmax_t SizeOf(const fs::path& Path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(Path, ec);
  return ec ? 0 : size;
}

TEST_F(ControlBarTest, PlayButtonsFollowTheStateTable) {
  // Two objects of one channel (the second box lists the same services, as
  // a client's list read anew does) count as the same channel.
  const std::shared_ptr<TChannel> a = ChannelAt(0, 0), b = ChannelAt(0, 1);
  std::shared_ptr<TChannel> aAgain;
  {
    auto lock = Boxes[1].Box->LockModel();
    aAgain = Boxes[1].Box->GetBouquet(0)->GetChannel(0);
  }
  ASSERT_NE(aAgain, a);
  ASSERT_EQ(aAgain->ChannelID, a->ChannelID);

  enum TOp { ShowPlayState, UpdatePlayButtons };
  constexpr TButtonState kShown{true, false}, kDown{true, true}, kHidden{false, false};
  struct Case {
    const char* Name;
    TOp Op;
    TProgramMode Mode;
    const TChannel *Channel, *Playing;
    TButtonState Play, Pause;
  };
  const Case kCases[] = {
      {"show, live, same", ShowPlayState, pmLive, a.get(), a.get(), kHidden, kShown},
      {"show, live, same service", ShowPlayState, pmLive, aAgain.get(), a.get(), kHidden, kShown},
      {"show, live, none and none", ShowPlayState, pmLive, nullptr, nullptr, kHidden, kShown},
      {"show, live, other", ShowPlayState, pmLive, b.get(), a.get(), kShown, kHidden},
      {"show, live, none playing", ShowPlayState, pmLive, a.get(), nullptr, kShown, kHidden},
      {"show, client, other", ShowPlayState, pmClient, b.get(), a.get(), kShown, kHidden},
      {"show, stream, same", ShowPlayState, pmStream, a.get(), a.get(), kHidden, kShown},
      {"show, stream, other", ShowPlayState, pmStream, b.get(), a.get(), kHidden, kShown},
      {"show, server, same", ShowPlayState, pmServer, a.get(), a.get(), kDown, kHidden},
      {"show, server, other", ShowPlayState, pmServer, b.get(), a.get(), kShown, kHidden},
      {"update, live, same", UpdatePlayButtons, pmLive, a.get(), a.get(), kHidden, kDown},
      {"update, client, same", UpdatePlayButtons, pmClient, a.get(), a.get(), kHidden, kDown},
      {"update, stream, same", UpdatePlayButtons, pmStream, a.get(), a.get(), kHidden, kDown},
      {"update, live, other", UpdatePlayButtons, pmLive, b.get(), a.get(), kShown, kHidden},
      {"update, stream, other", UpdatePlayButtons, pmStream, b.get(), a.get(), kHidden, kShown},
      {"update, server, same", UpdatePlayButtons, pmServer, a.get(), a.get(), kShown, kHidden},
      {"update, server, other", UpdatePlayButtons, pmServer, b.get(), a.get(), kShown, kHidden},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    // Every row sets both buttons, whatever they showed before.
    for (bool before : {false, true}) {
      Bar->BtnPlay->setVisible(before);
      Bar->BtnPlay->setChecked(before);
      Bar->BtnPause->setVisible(!before);
      Bar->BtnPause->setChecked(!before);
      if (c.Op == ShowPlayState)
        Bar->ShowPlayState(c.Channel, c.Playing);
      else
        Bar->UpdatePlayButtons(c.Playing, c.Channel);
      EXPECT_EQ(Play(), c.Play);
      EXPECT_EQ(Pause(), c.Pause);
    }
  }
  Bar->ShowStopped();
  EXPECT_EQ(Play(), kShown);
  EXPECT_EQ(Pause(), kHidden);
}

// A mouse event on the volume bar, as the window system delivers it.
void SendToVolume(QProgressBar* Bar, QEvent::Type Type, int X, Qt::MouseButtons Buttons,
                  Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  const QPointF at(X, 10);
  const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(Type, at, Bar->mapToGlobal(at), button, Buttons, Modifiers);
  QApplication::sendEvent(Bar, &event);
}

TEST_F(ControlBarTest, VolumeBarTakesPressesAndLeftDragsWhileTheSoundIsOn) {
  ListChannels();
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(info);
  ASSERT_EQ(Bar->Volume->width(), 36);
  struct Case {
    const char* Name;
    QEvent::Type Type;
    int X;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    bool Muted;
    int Expected;  // from 30
  };
  const Case kCases[] = {
      // X + X * (100 div 36): three times X, capped at 100.
      {"press at the left edge", QEvent::MouseButtonPress, 0, Qt::LeftButton, {}, false, 0},
      {"press in the middle", QEvent::MouseButtonPress, 18, Qt::LeftButton, {}, false, 54},
      {"press at a third", QEvent::MouseButtonPress, 33, Qt::LeftButton, {}, false, 99},
      {"press at the right edge", QEvent::MouseButtonPress, 35, Qt::LeftButton, {}, false, 100},
      {"left drag within", QEvent::MouseMove, 5, Qt::LeftButton, {}, false, 15},
      {"left drag beyond the bar", QEvent::MouseMove, 60, Qt::LeftButton, {}, false, 100},
      {"left drag beyond the left end", QEvent::MouseMove, -4, Qt::LeftButton, {}, false, 0},
      {"drag with Ctrl held", QEvent::MouseMove, 5, Qt::LeftButton, Qt::ControlModifier, false,
       30},
      {"drag with both buttons", QEvent::MouseMove, 5, Qt::LeftButton | Qt::RightButton, {},
       false, 30},
      {"move without a button", QEvent::MouseMove, 5, Qt::NoButton, {}, false, 30},
      {"press while muted", QEvent::MouseButtonPress, 18, Qt::LeftButton, {}, true, 30},
      {"drag while muted", QEvent::MouseMove, 5, Qt::LeftButton, {}, true, 30},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Window->SetMute(false);
    // The bar shows what the window keeps.
    Window->SetVolume(30);
    EXPECT_EQ(Bar->VolumeBar(), 30);
    info->SetVolume(30);
    if (c.Muted) Bar->ImgVolOnClick();
    ASSERT_EQ(Bar->SoundOn(), !c.Muted);
    SendToVolume(Bar->Volume, c.Type, c.X, c.Buttons, c.Modifiers);
    EXPECT_EQ(Bar->VolumeBar(), c.Expected);
    EXPECT_EQ(Window->Volume(), c.Expected);
    EXPECT_EQ(info->Volume, c.Expected);
    SendToVolume(Bar->Volume, QEvent::MouseButtonRelease, c.X, Qt::NoButton);
    EXPECT_EQ(Bar->VolumeBar(), c.Expected) << "the release changes nothing";
  }
  Window->SetMute(false);
}

TEST_F(ControlBarTest, SoundSwitchKeepsItsStateWithoutAPlayer) {
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(info);
  // No player exists: the window has made no instances.
  ASSERT_FALSE(Window->PlayingPlayer());

  // Nothing while the combo is empty.
  Bar->ClearChannels();
  Bar->ImgVolOnClick();
  EXPECT_TRUE(Bar->SoundOn());
  EXPECT_FALSE(Window->IsMuted());

  ListChannels();
  Window->SetVolume(40);
  Bar->ImgVolOnClick();
  EXPECT_FALSE(Bar->SoundOn());
  EXPECT_FALSE(Bar->ImgVolOn->isVisibleTo(Bar->PnlControls));
  EXPECT_TRUE(Bar->ImgVolOff->isVisibleTo(Bar->PnlControls));
  EXPECT_TRUE(Window->IsMuted());
  EXPECT_FALSE(info->SoundOn);

  Bar->ImgVolOffClick();
  EXPECT_TRUE(Bar->SoundOn());
  EXPECT_FALSE(Window->IsMuted());
  EXPECT_TRUE(info->SoundOn);
  EXPECT_EQ(Window->Volume(), 40) << "unmuting sets the bar's volume, which stays";

  // The window's own mute (the hotkey, the menu) shows in the bar.
  Window->SetMute(true);
  EXPECT_FALSE(Bar->SoundOn());
  Window->SetMute(false);
  EXPECT_TRUE(Bar->SoundOn());

  // With a player the same switch reaches it.
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  Bar->ImgVolOnClick();
  EXPECT_TRUE(Window->IsMuted());
  Bar->ImgVolOffClick();
  EXPECT_FALSE(Window->IsMuted());
  EXPECT_TRUE(Window->PlayingPlayer()->IsPlaying());
}

TEST_F(ControlBarTest, ModesEnableTheirControls) {
  struct Case {
    TProgramMode Mode;
    bool Local;  // record, stop, volume and the sound symbol
  };
  const Case kCases[] = {{pmLive, true}, {pmClient, true}, {pmStream, true}, {pmServer, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Mode);
    emit Window->ModeChanged(c.Mode);
    EXPECT_TRUE(Bar->BtnPlay->isEnabled());
    EXPECT_TRUE(Bar->BtnPause->isEnabled());
    EXPECT_EQ(Bar->BtnRecordOff->isEnabled(), c.Local);
    EXPECT_EQ(Bar->BtnRecordOn->isEnabled(), c.Local);
    EXPECT_EQ(Bar->Volume->isEnabled(), c.Local);
    EXPECT_EQ(Bar->ImgVolOn->isEnabled(), c.Local);
  }

  // Without record_active nothing could record: the record button is off.
  emit Window->ModeChanged(pmLive);
  Opt->record_active = false;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_FALSE(Bar->BtnRecordOff->isEnabled());
  Bar->BtnRecordOff->click();
  EXPECT_FALSE(Opt->Recording.Recording);
  ExpectIdleRecordButtons();
}

TEST_F(ControlBarTest, LogoShowsTheChannelsPictureAndOpensTheChannelList) {
  // Without a channel: the TV picture.
  const auto shown = [&] {
    return Bar->Logo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  Bar->ShowLogo(nullptr);
  EXPECT_EQ(shown(), Bar->ImgTV.convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(Bar->LogoChannelID, "");
  EXPECT_NE(Bar->ImgTV, Bar->ImgRadio);

  std::shared_ptr<TChannel> radio;
  {
    auto lock = Box->LockModel();
    radio = Box->GetBouquet(2)->GetChannel(0);
  }
  ASSERT_FALSE(radio->TV());
  struct Case {
    const char* Name;
    std::shared_ptr<TChannel> Channel;
    std::shared_ptr<TLogo> Logo;
    QImage Expected;
  };
  auto file = std::make_shared<TLogo>();
  file->Picture = QImage(160, 42, QImage::Format_RGB32);
  file->Picture.fill(Qt::red);
  QImage fileShown = file->Picture.scaled(80, 21, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const Case kCases[] = {
      {"TV channel without a logo file", ChannelAt(0, 1), TLogo::TVPicture(), Bar->ImgTV},
      {"radio channel without a logo file", radio, TLogo::RadioPicture(), Bar->ImgRadio},
      {"channel without any logo", ChannelAt(0, 2), nullptr, Bar->ImgTV},
      {"channel with a logo file", ChannelAt(0, 0), file, fileShown},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    {
      auto lock = Box->LockModel();
      c.Channel->Logo = c.Logo;
    }
    Bar->ShowLogo(c.Channel.get());
    EXPECT_EQ(shown(), c.Expected.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(Bar->LogoChannelID, c.Channel->ChannelID);
  }

  // A click opens the channel list; the next closes it; while another list
  // shows nothing opens.
  TFrmOSD_Channels* channels = ChannelsForm(Window->OSD());
  TFrmOSD_Bouquets* bouquets = BouquetsForm(Window->OSD());
  ASSERT_TRUE(channels && bouquets);
  Bar->LogoClick();
  EXPECT_TRUE(channels->IsShown());
  Bar->LogoClick();
  EXPECT_FALSE(channels->IsShown());
  bouquets->ShowBouquets(Box, false, false);
  Bar->LogoClick();
  EXPECT_FALSE(channels->IsShown());
  EXPECT_TRUE(bouquets->IsShown());
  Window->OSD()->HideAll();
}

TEST_F(ControlBarTest, PlayZapsToTheSelectionAndTheStreamsStopShowsStopped) {
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  // The zap left the pause button.
  EXPECT_EQ(Play(), (TButtonState{false, false}));
  EXPECT_EQ(Pause(), (TButtonState{true, false}));

  Window->StopStream();
  EXPECT_EQ(Play(), (TButtonState{true, false}));
  EXPECT_EQ(Pause(), (TButtonState{false, false}));

  // Play zaps to the combo's selection: item i is the bouquet's channel i.
  Bar->CmbChannels->setCurrentIndex(1);
  ASSERT_EQ(Bar->CmbChannels->currentIndex(), 1);
  Bar->BtnPlay->click();
  EXPECT_EQ(Box->CurrentChannel()->ChannelID, ChannelAt(0, 1)->ChannelID);
  ASSERT_TRUE(WaitDecoding(true)) << Logged();
  EXPECT_EQ(Play(), (TButtonState{false, false}));
  EXPECT_EQ(Pause(), (TButtonState{true, false}));

  // While a switch runs the buttons only pop up.
  SwitchBusy = true;
  Bar->BtnPause->click();
  EXPECT_FALSE(Box->VLC->Paused);
  EXPECT_EQ(Pause(), (TButtonState{true, false}));
  SwitchBusy = false;
}

TEST_F(ControlBarTest, RecordButtonsShowWhatTheRecordingDid) {
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  ExpectIdleRecordButtons();

  Bar->BtnRecordOff->click();
  ASSERT_TRUE(Opt->Recording.Recording) << Window->BoxStatus->LastText;
  ExpectRecordingButtons();
  const fs::path file = Opt->Recording.CurrentTimer->RecordFile + ".ts";
  EXPECT_TRUE(WaitFor([&] { return SizeOf(file) > 100000; }, 20000));
  // Play while a recording runs (no time-shift): the buttons only pop up.
  Bar->BtnPause->click();
  EXPECT_FALSE(Box->VLC->Paused);
  EXPECT_EQ(Pause(), (TButtonState{true, false}));

  Bar->BtnRecordOn->click();
  EXPECT_FALSE(Opt->Recording.Recording);
  ExpectIdleRecordButtons();
  EXPECT_TRUE(fs::exists(Opt->Recording.CurrentTimer->RecordFile + ".nfo"));

  // A refused start: the message, and the button pops up again.
  struct Case {
    const char* Name;
    std::string Path;
    std::string Message;
  };
  const Case kCases[] = {
      {"no record path", "", "Missing record path!"},
      {"a record folder that is gone", (Folder / "gone").string(),
       "Record path is not available!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    Preset->path = c.Path;
    Bar->BtnRecordOff->click();
    EXPECT_FALSE(Opt->Recording.Recording);
    EXPECT_EQ(Messages, std::vector<std::string>{c.Message});
    ExpectIdleRecordButtons();
  }
  Preset->path = RecordFolder.string();

  // A stop of the stream ends the recording: the buttons follow.
  Bar->BtnRecordOff->click();
  ASSERT_TRUE(Opt->Recording.Recording);
  Window->StopStream();
  EXPECT_FALSE(Opt->Recording.Recording);
  ExpectIdleRecordButtons();
}

TEST_F(ControlBarTest, RecordingThatTheWatchFailsPopsTheButtonUp) {
  // The instances exist but nothing plays: vlc_record gets no data and its
  // watch fails the recording seconds after the start.
  StartEngine();
  ListChannels();
  Bar->BtnRecordOff->click();
  ASSERT_TRUE(Opt->Recording.Recording);
  ExpectRecordingButtons();
  ASSERT_TRUE(WaitFor([&] { return !Opt->Recording.Recording; }, 20000));
  ExpectIdleRecordButtons();
  EXPECT_EQ(Window->BoxStatus->LastText.rfind("recording failed! (", 0), 0u);
}

TEST_F(ControlBarTest, PauseStartsTheTimeshiftPlaysItBackAndStopReturnsToLive) {
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  TLibVLC& play = *Box->VLC->VlcPlay;

  // Pause: live TV pauses and the time-shift records.
  Bar->BtnPause->click();
  ASSERT_TRUE(Opt->Recording.Recording) << Window->BoxStatus->LastText;
  EXPECT_TRUE(Box->VLC->Paused);
  EXPECT_EQ(Play(), (TButtonState{false, false}));
  EXPECT_EQ(Pause(), (TButtonState{true, true}));
  ExpectRecordingButtons();
  ASSERT_TRUE(WaitFor([&] { return SizeOf(RecordFolder / "timeshift0.ts") > 600000; }, 20000));

  // Again: the time-shift file plays back.
  Bar->BtnPause->click();
  EXPECT_TRUE(Opt->Recording.TimeshiftPlaying);
  EXPECT_FALSE(Box->VLC->Paused);
  EXPECT_EQ(Pause(), (TButtonState{true, false}));
  // Pause and resume of the playback, the play button's way too.
  Bar->BtnPause->click();
  EXPECT_TRUE(Box->VLC->Paused);
  EXPECT_EQ(Pause(), (TButtonState{true, true}));
  Bar->BtnPlay->click();
  EXPECT_FALSE(Box->VLC->Paused);
  EXPECT_EQ(Pause(), (TButtonState{true, false}));

  // Stop: the recording ends and live TV plays again.
  Bar->BtnRecordOn->click();
  EXPECT_FALSE(Opt->Recording.Recording);
  EXPECT_FALSE(Opt->Recording.TimeshiftPlaying);
  ExpectIdleRecordButtons();
  EXPECT_EQ(Pause(), (TButtonState{true, false}));
  EXPECT_EQ(play.MRL().rfind("http://127.0.0.1:", 0), 0u) << play.MRL();
  EXPECT_TRUE(WaitDecoding(true));

  // A pause whose time-shift is refused takes itself back.
  Preset->path = (Folder / "gone").string();
  Bar->BtnPause->click();
  EXPECT_FALSE(Box->VLC->Paused);
  EXPECT_FALSE(Opt->Recording.Recording);
  EXPECT_EQ(Pause(), (TButtonState{true, false}));
  ExpectIdleRecordButtons();
}

TEST_F(ControlBarTest, ServerModesPlayButtonTogglesTheStream) {
  const testsupport::TRunningWebServer server;
  Opt->mode = pmServer;
  emit Window->ModeChanged(pmServer);
  StartEngine();
  ListChannels();
  Bar->ShowStopped();

  Bar->BtnPlay->click();
  EXPECT_EQ(Play(), (TButtonState{true, true}));
  EXPECT_EQ(Pause(), (TButtonState{false, false}));
  EXPECT_TRUE(WaitFor([&] { return Box->VLC->VlcBase->IsPlaying(); }, 20000)) << Logged();

  Bar->BtnPlay->click();
  EXPECT_EQ(Play(), (TButtonState{true, false}));
  EXPECT_EQ(Pause(), (TButtonState{false, false}));
  EXPECT_FALSE(Box->VLC->VlcBase->HasPlayer());
  EXPECT_EQ(Window->BoxStatus->LastText, "server is running...");

  // And on again.
  Bar->BtnPlay->click();
  EXPECT_EQ(Play(), (TButtonState{true, true}));
  EXPECT_TRUE(WaitFor([&] { return Box->VLC->VlcBase->IsPlaying(); }, 20000));
}

}  // namespace controlbar_test
