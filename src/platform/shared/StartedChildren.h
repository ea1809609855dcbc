#pragma once
// The children of Process::Start that still run and end with this program, so
// that the program's end can end them. Shared by the Win32 and POSIX process
// implementations, each with its own kind of child.
#include <mutex>
#include <set>
#include <utility>

namespace velquist::platform::process_detail {

template <class Child>
class StartedChildren {
public:
    // Never destroyed: a worker may start or drop a child while the program's
    // statics are being torn down.
    static StartedChildren& Instance() {
        static auto* children = new StartedChildren();
        return *children;
    }

    bool Ending() const {
        std::lock_guard lock(_mutex);
        return _ending;
    }

    // False once the program is ending: the caller ends the child itself.
    bool Add(Child* child) {
        std::lock_guard lock(_mutex);
        if (_ending) return false;
        _children.insert(child);
        return true;
    }

    // Called before the child's state is destroyed; waits for an EndAll that
    // is ending it.
    void Remove(Child* child) noexcept {
        std::lock_guard lock(_mutex);
        _children.erase(child);
    }

    // Ends every child still known and refuses later ones. endOne must not throw.
    template <class EndOne>
    void EndAll(EndOne&& endOne) noexcept {
        std::lock_guard lock(_mutex);
        _ending = true;
        for (Child* child : _children) endOne(*child);
    }

private:
    StartedChildren() = default;

    mutable std::mutex _mutex;
    std::set<Child*> _children;
    bool _ending = false;
};

} // namespace velquist::platform::process_detail
