#pragma once
// State saved on entry and put back on every way out of a scope: nested evaluations (actions,
// fast loops, plug-in events) change the frame's shared fields and must leave them as found.
#include <tuple>
#include <utility>

// Runs its routine when the scope ends.
template <class Routine> class ScopeGuard {
public:
    explicit ScopeGuard(Routine routine) : routine_(std::move(routine)) {}
    ~ScopeGuard() { routine_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Routine routine_;
};

// The places given keep their present values: each is put back when the scope ends.
template <class... T> [[nodiscard]] auto RestoreOnExit(T&... places) {
    return ScopeGuard([targets = std::tie(places...), saved = std::tuple<T...>(places...)]() mutable {
        targets = saved;
    });
}
