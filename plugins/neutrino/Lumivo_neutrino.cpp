// The Lumivo_neutrino box interface plug-in: the exported operations.
#include "DataDLL.h"
