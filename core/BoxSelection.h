#pragma once
// The box choice offered at start (choose_box_on_start): the names of the
// configured boxes in a modal list (the host's InputCombo), the chosen one
// written to the settings file as kelbo_index. GUI thread, before the main
// form exists.

class TIniFile;

struct TBoxSelection {
  bool Quit = false;   // nothing chosen: the program ends without a message
  int BoxIndex = -1;   // the chosen box; -1 when none was chosen
};

// Whether the settings ask for the choice: [General] choose_box_on_start = 1.
bool BoxSelectionWanted(const TIniFile& Settings);

// Offers the names of [Box_0] .. [Box_<kelbo_count - 1>] (kelbo_count
// defaults to 1; one that is negative or no number offers the [Box_<n>]
// sections the file holds), preselecting the integer of [General] "name" (0). The last
// box whose name equals the choice wins; its index is written to [General]
// kelbo_index and the file saved.
TBoxSelection SelectBoxOnStart(TIniFile& Settings);
