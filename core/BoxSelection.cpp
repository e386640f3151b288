#include "BoxSelection.h"

#include <string>
#include <vector>

#include "Host.h"
#include "IniFile.h"
#include "Log.h"
#include "OptionsSections.h"
#include "SettingsLists.h"

bool BoxSelectionWanted(const TIniFile& Settings) {
  return Settings.SectionExists("General") &&
         Settings.ReadInteger("General", "choose_box_on_start",
                             OptionIntegerDefault("choose_box_on_start")) == 1;
}

TBoxSelection SelectBoxOnStart(TIniFile& Settings) {
  TBoxSelection result;
  std::vector<std::string> names;
  int32_t count = 1;
  if (Settings.ValueExists("Counter", "kelbo_count") &&
      (!ParseIniInteger(Settings.ReadString("Counter", "kelbo_count", ""), count) || count < 0))
    // A count that is no count: the boxes the file holds, as the box list
    // reads them.
    count = ReadListCount(Settings, "kelbo_count");
  // More than any box list reads: a damaged counter must not make the list
  // endless.
  if (count > 0 && count <= kMaxBoxes)
    for (int i = 0; i < count; ++i)
      names.push_back(Settings.ReadString("Box_" + std::to_string(i), "name", ""));
  std::string chosen;
  if (names.empty())
    Log(lcFunc, "ERROR: Box selection was not created!");
  else
    chosen = InputCombo("Box Selection", "Select Box:", names,
                        Settings.ReadInteger("General", "name", 0));
  if (chosen.empty()) {
    result.Quit = true;
    return result;
  }
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (names[i] == chosen) result.BoxIndex = i;
  if (result.BoxIndex >= 0) {
    Settings.WriteInteger("General", "kelbo_index", result.BoxIndex);
    Settings.UpdateFile();
  }
  return result;
}
