// The Lumivo_neutrinohd box interface plug-in: the exported operations.
#include "DataDLL.h"
