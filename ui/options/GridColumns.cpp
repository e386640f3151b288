/*
 * Sizes each column of a table widget to its widest text, header or cell, as measured in the
 * grid's own font.
 */
#include "GridColumns.h"

#include <QFontMetrics>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kMinTextWidth = 10;
constexpr int kCellPadding = 13;

}  // namespace

void AutoSizeGridColumns(QTableWidget* Grid) {
  if (!Grid) return;
  const QFontMetrics metrics(Grid->font());
  for (int column = 0; column < Grid->columnCount(); ++column) {
    int widest = kMinTextWidth;
    if (const QTableWidgetItem* header = Grid->horizontalHeaderItem(column))
      widest = std::max(widest, metrics.horizontalAdvance(header->text()));
    for (int row = 0; row < Grid->rowCount(); ++row)
      if (const QTableWidgetItem* item = Grid->item(row, column))
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    // For example, a header 40 pixels wide and cells of at most 55 give 55 + 13 = 68, and an empty
    // column without a header gets 10 + 13 = 23.
    Grid->setColumnWidth(column, widest + kCellPadding);
  }
}
