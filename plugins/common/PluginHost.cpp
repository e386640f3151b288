#include "PluginHost.h"

#include "PluginHttp.h"
#include "RegEx.h"

TPluginHost& Host() {
  static TPluginHost host;
  return host;
}

bool PluginReady() {
  const TPluginHost& h = Host();
  return h.Http && h.RegEx[0] && h.RegEx[1] && h.RegEx[2];
}
