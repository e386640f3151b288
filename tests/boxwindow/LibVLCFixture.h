#pragma once
// Shared by the libvlc tests: a QApplication for the suite, a watchdog per
// test (as VLC's own tests do with alarm), a waiting helper that keeps Qt
// alive, and a short TS clip made once per run by libvlc itself from a
// generated picture and tone (MPEG-2 video on PID 300, MPEG audio on PID 400).

#include "QtAppFixture.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QRect>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LibVLC.h"
#include "LibVLCApi.h"
#include "QtWait.h"
#include "TempFolder.h"
#include "VLCArgs.h"

// Reaches the binding's internals (declared a friend of TLibVLC).
struct TLibVLCTestAccess {
  static TLibVLCApi& Api(TLibVLC& Vlc) { return *Vlc.FApi; }
  static void SetStopTimeout(TLibVLC& Vlc, std::chrono::milliseconds Timeout) {
    Vlc.FStopTimeout = Timeout;
  }
};

namespace vlctest {

// Dummy outputs: nothing is shown or heard, timing is real.
inline const std::vector<std::string> kDummyArgs = {"--vout=dummy", "--aout=adummy"};

// A stop that hangs until the test lets it go, as libvlc's can on a dead
// stream.
struct StuckStop {
  static inline std::mutex Lock;
  static inline std::condition_variable Go;
  static inline bool Released = false;
  static inline decltype(&libvlc_media_player_stop) Real = nullptr;
  static void Stop(libvlc_media_player_t* Player) {
    {
      std::unique_lock lock(Lock);
      Go.wait_for(lock, std::chrono::seconds(30), [] { return Released; });
    }
    Real(Player);
  }
  static void Release() {
    {
      std::lock_guard lock(Lock);
      Released = true;
    }
    Go.notify_all();
  }
};

// testsupport::WaitFor with Qt's events pumped, in milliseconds.
inline bool WaitFor(const std::function<bool()>& Done, int Ms = 10000) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(Ms), testsupport::PumpQtEvents);
}

// A player of the test's own in a box's holder slot: the holder borrows it
// and never frees it (a slot with no free function).
inline TPlayerPtr Borrow(TLibVLC* Player) { return TPlayerPtr(Player, TPlayerFree{}); }

inline std::unique_ptr<TLibVLC> MakeVLC(const std::string& Name,
                                        const std::vector<std::string>& Args = kDummyArgs,
                                        QWidget* VideoParent = nullptr) {
  std::string error;
  auto vlc = TLibVLC::Create(Name, "", Args, 4, VideoParent, error);
  EXPECT_TRUE(vlc) << error;
  return vlc;
}

// A shown window at Geometry whose video area fills it, and players that
// draw into that area through plain X11 (left to itself libvlc would take
// OpenGL), logging at level 0 (libvlc's debug messages).
struct TX11VideoWindow {
  explicit TX11VideoWindow(const QRect& Geometry) : Video(new QWidget(&Window)) {
    Window.setGeometry(Geometry);
    Video->setGeometry(0, 0, Geometry.width(), Geometry.height());
    Window.show();
  }
  std::unique_ptr<TLibVLC> Player() {
    std::vector<std::string> args =
        TVLCArgs::ForInstance(TVLCInstanceKind::PictureInWindow, "xcb_x11");
    args.push_back("--aout=adummy");
    std::string error;
    auto vlc = TLibVLC::Create("vlc_play", "", args, 0, Video, error);
    EXPECT_TRUE(vlc) << error;
    return vlc;
  }

  QWidget Window;
  QWidget* Video;
};

inline void Put(std::ofstream& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out.put(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

// The clip and the folder it lies in, removed at the end of the run.
struct TMedia {
  std::unique_ptr<TempFolder> Temp;
  std::filesystem::path Folder, Clip;
};

inline constexpr int kClipSeconds = 8;
inline constexpr int kWidth = 160, kHeight = 120;

inline bool MakeClip(TMedia& M) {
  M.Temp = std::make_unique<TempFolder>("lumivo-vlc");
  if (M.Temp->Path.empty()) return false;
  M.Folder = M.Temp->Path;
  const auto video = M.Folder / "source.y4m", audio = M.Folder / "source.wav";
  {
    // A colour pattern moving by four pixels a frame.
    std::ofstream out(video, std::ios::binary);
    out << "YUV4MPEG2 W" << kWidth << " H" << kHeight << " F25:1 Ip A1:1 C420jpeg\n";
    std::vector<char> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
    for (int n = 0; n < 25 * kClipSeconds; ++n) {
      for (int i = 0; i < kWidth * kHeight; ++i)
        y[i] = static_cast<char>(60 + ((i % kWidth + 4 * n) % kWidth));
      for (size_t i = 0; i < u.size(); ++i) {
        u[i] = static_cast<char>(64 + (i / (kWidth / 2)) * 2);
        v[i] = static_cast<char>(200 - (i % (kWidth / 2)));
      }
      out << "FRAME\n";
      out.write(y.data(), static_cast<std::streamsize>(y.size()));
      out.write(u.data(), static_cast<std::streamsize>(u.size()));
      out.write(v.data(), static_cast<std::streamsize>(v.size()));
    }
  }
  {
    // 440 Hz, stereo, 16 bit, 48 kHz.
    std::ofstream out(audio, std::ios::binary);
    const uint32_t rate = 48000, frames = rate * kClipSeconds, bytes = frames * 4;
    out << "RIFF";
    Put(out, 36 + bytes, 4);
    out << "WAVEfmt ";
    Put(out, 16, 4), Put(out, 1, 2), Put(out, 2, 2), Put(out, rate, 4), Put(out, rate * 4, 4);
    Put(out, 4, 2), Put(out, 16, 2);
    out << "data";
    Put(out, bytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
      const auto s = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
      Put(out, static_cast<uint16_t>(s), 2), Put(out, static_cast<uint16_t>(s), 2);
    }
  }
  M.Clip = M.Folder / "clip.ts";
  auto vlc = MakeVLC("clip");
  if (!vlc) return false;
  const std::vector<std::string> options = {
      ":input-slave=" + audio.string(),
      ":sout=#transcode{vcodec=mp2v,vb=800,acodec=mpga,ab=128,channels=2}:"
      "file{mux=ts{pid-video=300,pid-audio=400},dst=\"" +
          M.Clip.string() + "\"}",
  };
  if (!vlc->PlayMedia(video.string(), options)) return false;
  const bool ended = WaitFor(
      [&] {
        const auto s = vlc->State();
        return s == TLibVLC::TState::Ended || s == TLibVLC::TState::Error;
      },
      30000);
  const bool ok = ended && vlc->State() == TLibVLC::TState::Ended;
  vlc->StopAndRelease();
  std::filesystem::remove(video), std::filesystem::remove(audio);
  std::error_code ec;
  return ok && std::filesystem::file_size(M.Clip, ec) > 10000;
}

// The clip of this run; made on first use.
inline const TMedia& Media() {
  static TMedia media;
  static const bool made = MakeClip(media);
  EXPECT_TRUE(made) << "libvlc could not make the test clip";
  return media;
}

// libvlc unloads its plugins when its last instance goes, and the libraries
// they pulled in (pixman, gomp, codecs) then lose what their initialisers
// allocated: the leak checker sees blocks of modules that are gone and can
// name no library to suppress. The program keeps its instances until it
// exits; the tests do the same with one instance kept for the whole run.
inline void KeepPluginsLoaded() {
  static TLibVLC* keeper = MakeVLC("keeper").release();
  (void)keeper;
}

// A suite with a QApplication (unless one exists) and a longer watchdog per
// test: players take their time to start and stop.
class LibVLCFixture : public QtAppFixture {
 protected:
  static void SetUpTestSuite() {
    KeepPluginsLoaded();
    QtAppFixture::SetUpTestSuite();
  }
  void SetUp() override { alarm(90); }
};

}  // namespace vlctest
