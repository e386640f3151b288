/*
 * Each function registers one Qt event type on its first call and returns that same type on every
 * later call.
 */
#include "HookEvents.h"

QEvent::Type KeyHookMsg() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type MouseHookMsg() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
