#pragma once
// Objects that threads take, use and give back for the next one to reuse, rather
// than each making and freeing its own: memory made again and again costs a
// loaded machine page faults, and its release costs every processor a flush.
// Take hands out an object given back earlier, or a new one when none is free;
// the pool keeps at most `maxKept` objects given back and frees the others. Safe
// between threads.
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace MTUtils {

template <typename T>
class ObjectPool {
public:
    explicit ObjectPool(size_t maxKept = std::numeric_limits<size_t>::max()) : m_maxKept(maxKept) {}

    std::unique_ptr<T> Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<T> object = std::move(m_free.back());
                m_free.pop_back();
                return object;
            }
        }
        return std::make_unique<T>();
    }

    // Keeps the object for the next Take; one that cannot be kept is freed (after
    // the lock is left).
    void Give(std::unique_ptr<T> object) noexcept
    {
        if (object == nullptr)
            return;
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_free.size() < m_maxKept)
                m_free.push_back(std::move(object));
        } catch (...) {
        }
    }

private:
    const size_t m_maxKept;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_free;
};

} // namespace MTUtils
