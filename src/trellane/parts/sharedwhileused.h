#pragma once

#include <memory>
#include <mutex>

namespace tl {

// The one instance of T that all its users share: made by the first call,
// destroyed with the last holder's reference, made anew by a later call.
// Any thread.
template <typename T>
std::shared_ptr<T> sharedWhileUsed()
{
    static std::mutex mutex;
    static std::weak_ptr<T> instance;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<T> current = instance.lock();
    if (!current) {
        current = std::make_shared<T>();
        instance = current;
    }
    return current;
}

}  // namespace tl
