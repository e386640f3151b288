#pragma once
// The control bar's pictures, drawn in code: the TV and radio pictures that
// stand for a channel without a logo file, the glyphs of the play, pause,
// record and stop buttons, and the two sound symbols. Each call draws anew
// onto a transparent image of the given size. GUI thread only (QPixmap).

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace ControlGlyphs {

// A small TV set, or a small radio, centred in Size.
QImage TVPicture(QSize Size);
QImage RadioPicture(QSize Size);

// The buttons' glyphs, 16 x 16 (a grey variant for the disabled button).
QIcon PlayIcon();
QIcon PauseIcon();
QIcon RecordIcon();
QIcon StopIcon();

// A loudspeaker with sound waves (sound on) or crossed out (sound off).
QPixmap SpeakerOn(QSize Size);
QPixmap SpeakerOff(QSize Size);

}  // namespace ControlGlyphs
