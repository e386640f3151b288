#pragma once
// TNoVScrolllistbox: the list of the five list OSDs (bouquets, channels,
// programmes, audio tracks, record timers). A list view without scroll bars
// or keyboard search, whose rows have a fixed height and are drawn by the
// OSD that owns it (DrawItem); Left and Right are not used by the list but
// passed on to the OSD. Each row holds its text and, for the lists that
// have one, the object it shows. GUI thread only.

#include <QListWidget>
#include <functional>
#include <memory>

class QPainter;
class TChannel;

class TNoVScrolllistbox : public QListWidget {
  Q_OBJECT

 public:
  // The state a row is drawn in.
  struct TRowState {
    bool Selected = false;
    bool Focused = false;  // the row has the keyboard focus: a focus frame
  };
  // Draws row Row into Rect (the list's coordinates) with the list's font.
  using TDrawItem =
      std::function<void(QPainter& Painter, int Row, const QRect& Rect, TRowState State)>;

  explicit TNoVScrolllistbox(QWidget* Parent = nullptr);

  TDrawItem DrawItem;

  // The row's channel (channel list), null for another row or list.
  std::shared_ptr<TChannel> ChannelAt(int Row) const;
  // Appends a row with Text and its channel (null: a text row).
  void AddRow(const QString& Text, std::shared_ptr<TChannel> Channel = nullptr);

  // The first row shown and its setter, clamped as a list box does: from 0
  // to the top row of the last full page.
  int TopIndex() const;
  void SetTopIndex(int Row);
  // Rows that fit: the list's height div the item height (at least 1).
  int PageRows() const;

  // Fixed height of every row, in pixels.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Height);

 signals:
  // Left (false) or Right (true) pressed while the list had the focus: the
  // list did nothing with it.
  void SideKey(bool Right);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void keyboardSearch(const QString& Search) override;

 private:
  int FItemHeight = 18;
};

// The five lists and their geometry as the list set-up gives it.
enum class TOSDListKind { Channels, Programs, Timerlist, Bouquets, Audio };

struct TOSDListGeometry {
  int ItemHeight = 0;
  int WidthMargin = 0;   // the list is the panel's width minus this
  int HeightMargin = 0;  // and its height minus this
  int Left = 0, Top = 0;
  int FontPoints = 0;  // at 96 dpi: 16 pt = 21 px
};

// The set-up table: Kind in full screen or in the window.
TOSDListGeometry OSDListGeometry(TOSDListKind Kind, bool FullScreen);

// The list set-up of every show: List moves into Panel (the active set's
// panel) with the geometry of Kind and FullScreen, default cursor, visible,
// enabled, no frame, white bold antialiased DejaVu Sans in the table's size
// (pixels at 96 dpi), single selection, navy background, anchored on all
// sides (it follows Panel's size), in front.
void SetUpOSDList(TNoVScrolllistbox& List, QWidget& Panel, TOSDListKind Kind, bool FullScreen);
