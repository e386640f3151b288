// The box submenus of "Control".
#include "BoxMenu.h"

void TBoxMenu::BuildPerBoxMenus() {}
