#include "BoxWindowGlobals.h"

#include <memory>

std::recursive_mutex WindowLock;
TWindowFlags WindowFlags;
TFrmSplash* FrmSplash = nullptr;
std::optional<std::vector<std::string>> LogoFiles;

void ResetWindowFlags() {
  // A new record in the same place: the names bound to its fields stay valid.
  std::destroy_at(&WindowFlags);
  std::construct_at(&WindowFlags);
}
