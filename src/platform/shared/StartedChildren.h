#pragma once
// The children of Process::Start that still run and end with this program, so
// that the program's end can end them. Shared by the Win32 and POSIX process
// implementations, each with its own kind of child.
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "velquist/platform/Errors.h"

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

// Keeps a child that ends with the program; once the program is ending, ends
// the child at once and refuses it.
template <class Child>
void KeepUntilProgramEnds(Child& child, const std::string& fileName) {
    if (!StartedChildren<Child>::Instance().Add(&child)) {
        // The program began to end while this child started.
        child.Kill(true);
        throw OperationCanceledError("The program is ending; '" + fileName + "' was ended.");
    }
    child.EndsWithProgram = true;
}

// Ends every child still kept and refuses later ones.
template <class Child>
void EndKeptChildren() noexcept {
    StartedChildren<Child>::Instance().EndAll([](Child& child) noexcept {
        try {
            child.Kill(true);
        } catch (...) {
            // Gone meanwhile, or not ours to end any more.
        }
    });
}

} // namespace velquist::platform::process_detail
