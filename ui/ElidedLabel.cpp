/*
 * Paints the label's text line by line, shortening each line wider than the label with a trailing
 * ellipsis, and places the block of lines by the vertical alignment.
 */
#include "ElidedLabel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QFontMetrics metrics(font());
  const QStringList lines = text().split('\n');
  const int lineHeight = metrics.height();
  // Example: with 3 lines of 16 px the block is 48 px. In a 60 px area with AlignVCenter, y starts
  // 6 px below the top.
  const int block = lineHeight * static_cast<int>(lines.size());
  int y = area.top();
  if (alignment() & Qt::AlignVCenter) y += (area.height() - block) / 2;
  if (alignment() & Qt::AlignBottom) y += area.height() - block;
  painter.setPen(palette().color(foregroundRole()));
  const int horizontal = alignment() & Qt::AlignHorizontal_Mask;
  for (const QString& line : lines) {
    QString shown = line;
    // Only lines wider than the area are shortened. The target width leaves kRightMargin free and
    // is kept at 0 or above for very narrow labels.
    if (metrics.horizontalAdvance(line) > area.width())
      shown = metrics.elidedText(line, Qt::ElideRight, std::max(0, area.width() - kRightMargin));
    // Each line is drawn in its own row one line high, so the vertical alignment above decides
    // where the whole block sits.
    painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                     horizontal | Qt::AlignTop | Qt::TextSingleLine, shown);
    y += lineHeight;
  }
}
