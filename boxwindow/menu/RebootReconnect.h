#pragma once
// TRebootReconnect: after the window's own box was told to reboot, waits
// for it to go down and come back, switches SPTS on again and reconnects
// the window through its box-select timer. A timer-driven sequence on the
// GUI thread, one per window: the window stays usable meanwhile. A box
// switch, a mode change or the window's close ends it (Cancel, or seen at
// the next step); so does the program's shut-down. GUI thread only.

#include <QTimer>
#include <string>

class TBoxWindow;
class TKelbo;

class TRebootReconnect {
 public:
  // The sequence's waits; tests shorten them.
  struct TWaits {
    int DownProbes = 11;         // probes while waiting for the box to go down
    int DownProbeMs = 6000;      // between them
    int UpProbeTimeoutMs = 2000;  // a probe's HTTP time-out while waiting for it to come back
    int RetryMs = 5000;          // after a probe that got no answer
    int ReadyMs = 40000;         // after the first answer: the box starts its services
    int ReconnectMs = 1000;      // after SPTS is on again
  };

  explicit TRebootReconnect(TBoxWindow& Window);

  // Starts the sequence for the window's box at Position of the box list
  // (a running one is replaced).
  void Start(int Position);
  // Ends the sequence; nothing happens after it.
  void Cancel();
  bool Running() const { return FStep != TStep::Idle; }
  // How many times the box was asked for its time while going down.
  int DownProbesMade() const { return FDownProbes; }

  TWaits Waits;

 private:
  enum class TStep { Idle, Down, Up, Ready, Reconnect };

  void Tick();
  void After(TStep Step, int Ms);
  // The box's time, empty when it does not answer; UpTimeout: the probe's
  // time-out while waiting for the box to come back.
  std::string Probe(bool UpTimeout);
  // The window still shows the rebooted box in the mode of the start, and
  // the program goes on.
  bool StillWanted() const;
  // SPTS on again (the box or the server accepted).
  bool SptsOn();

  TBoxWindow& W;
  QTimer FTimer;
  TStep FStep = TStep::Idle;
  TKelbo* FBox = nullptr;
  int FPosition = -1;
  int FMode = 0;
  std::string FName;
  int FDownProbes = 0;
};
