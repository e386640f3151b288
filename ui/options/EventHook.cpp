/*
 * Hands each event of its parent to a function; an empty function passes every event through.
 */
#include "EventHook.h"

TEventHook::TEventHook(QObject* Watched, THandler Handler)
    : QObject(Watched), FHandler(std::move(Handler)) {
  Watched->installEventFilter(this);
}

bool TEventHook::eventFilter(QObject* Watched, QEvent* Event) {
  return FHandler && FHandler(Watched, Event);
}
