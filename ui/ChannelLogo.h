#pragma once
// TLogo: a channel's picture (TChannel::Logo). Either a bitmap from the logo
// folder, owned by its channel alone, or one of the two shared stand-ins for
// channels without a logo file, the TV and the radio picture, which the
// control bar draws. GUI thread only.

#include <QImage>
#include <memory>
#include <string>

class TLogo {
 public:
  enum TKind { lkFile, lkTV, lkRadio };

  TKind Kind = lkFile;
  QImage Picture;        // a file logo's bitmap; null for the stand-ins
  std::string File;      // the file it was loaded from
  // The id of the channel the logo was loaded for (its "tag"); empty for the
  // stand-ins. An id, not a pointer: a sub-channel shares its channel's logo
  // and may outlive it.
  std::string ChannelID;

  // The shared stand-ins, made on first use and kept for the run.
  static std::shared_ptr<TLogo> TVPicture() { return Shared(lkTV); }
  static std::shared_ptr<TLogo> RadioPicture() { return Shared(lkRadio); }

 private:
  static std::shared_ptr<TLogo> Shared(TKind Kind) {
    static const std::shared_ptr<TLogo> tv = Make(lkTV), radio = Make(lkRadio);
    return Kind == lkTV ? tv : radio;
  }
  static std::shared_ptr<TLogo> Make(TKind Kind) {
    auto logo = std::make_shared<TLogo>();
    logo->Kind = Kind;
    return logo;
  }
};
