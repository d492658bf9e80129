/*
 * Wires three scope host callbacks to the engine, calling current each time so that a replaced
 * engine is followed; without one, demo is true.
 */
#include "cat/engine.h"
#include "scope/scope.h"

namespace tav {

void bindEngine(ScopeHost& host, std::function<std::shared_ptr<Engine>()> current) {
    host.demo = [current] {
        auto e = current();
        return !e || e->demo;
    };
    host.txOn = [current] {
        auto e = current();
        return e && e->txOn();
    };
    host.snapshot = [current]() -> std::optional<StateMap> {
        auto e = current();
        if (!e) return std::nullopt;
        return e->snapshot();
    };
}

}  // namespace tav
