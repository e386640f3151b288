#pragma once
// Column sizing of the option pages' grids. GUI thread only.

class QTableWidget;

// Each column of Grid becomes as wide as its widest text (header and every
// row, in the grid's font, at least 10 pixels) plus 13 pixels.
void AutoSizeGridColumns(QTableWidget* Grid);
