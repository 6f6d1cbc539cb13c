#pragma once
// Releasing shared objects that own further objects of their kind (a folder's
// job owns its subfolders' jobs; a folder handle holds its parent's) without
// recursion: a tree or chain tens of thousands deep would otherwise overflow
// the stack when its top goes.

#include <memory>
#include <utility>
#include <vector>

namespace quarrion {

// Drops one reference. When that destroys the object and its destructor
// releases further references through this function, those are dropped
// one after the other on this thread instead of inside each other.
template <class T>
void releaseIteratively(std::shared_ptr<T>&& object) {
    thread_local std::vector<std::shared_ptr<T>>* pending = nullptr;
    if (!object) return;
    if (pending) {
        pending->push_back(std::move(object));
        return;
    }
    std::vector<std::shared_ptr<T>> queue;
    queue.push_back(std::move(object));
    pending = &queue;
    while (!queue.empty()) {
        std::shared_ptr<T> next = std::move(queue.back());
        queue.pop_back();
        next.reset();
    }
    pending = nullptr;
}

}  // namespace quarrion
