#pragma once
// The process priority of the setting `priority` ("idle", "normal", "high"):
// the nice values 19, 0 and -5. Lowering the nice value needs a privilege a
// user rarely has; a refusal is logged and the program goes on as it runs.

#include <cstdint>

// The nice value for a PriorityNames index (normal for an unknown one).
int NiceForPriority(uint8_t Priority);

// Sets the whole process's nice value; false (logged under FUNC) when the
// system refused.
bool SetProcessPriority(uint8_t Priority);
