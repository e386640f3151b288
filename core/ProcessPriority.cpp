#include "ProcessPriority.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Log.h"
#include "WordTables.h"

int NiceForPriority(uint8_t Priority) {
  switch (Priority) {
    case 0: return 19;
    case 2: return -5;
    default: return 0;
  }
}

bool SetProcessPriority(uint8_t Priority) {
  const int nice = NiceForPriority(Priority);
  // Linux keeps the nice value per thread: set every thread there is (the
  // threads made later inherit it from their maker).
  int error = 0;
  std::error_code listing;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", listing)) {
    const int tid = std::atoi(task.path().filename().c_str());
    if (tid > 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && !error)
      error = errno;
  }
  if (listing && setpriority(PRIO_PROCESS, 0, nice) != 0) error = errno;
  if (!error) return true;
  Log(lcFunc, "priority " + std::string(LookupWord(PriorityNames, Priority)) + " not set: " +
                  std::strerror(error));
  return false;
}
