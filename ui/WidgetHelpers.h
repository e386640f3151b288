#pragma once
// Small helpers on widgets that several forms share.

class QWidget;

// Gives every label, combo box and panel among Control's children a font
// drawn antialiased (same family, size and weight); panels are descended
// into, so their labels and combo boxes get it too.
void SetAntialiasedFonts(QWidget* Control);
