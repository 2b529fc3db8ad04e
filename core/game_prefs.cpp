/*
 * Looks the store up on every call, so a fallback installed once serves the calls after it.
 */
#include "core/game_prefs.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

prefs::Store& storeOf(engine::Engine& e) {
    if (auto* store = e.service<prefs::Store>()) return *store;
    e.log().error("no preference store installed: progress of this session is kept in memory only");
    return e.setService(prefs::Store::openInMemory());
}
