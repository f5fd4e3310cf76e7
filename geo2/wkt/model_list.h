#pragma once
// A list of shared, read-only model descriptions, filled once from an
// initializer and then searched by many threads at once.
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

template <typename T>
class model_list
{
public:
    using pointer = std::shared_ptr<const T>;
    using sequence = std::vector<pointer>;
    using initializer = std::function<sequence()>;
    using predicate = std::function<bool(const T&)>;

    model_list() = default;
    model_list(const model_list&) = delete;
    model_list& operator=(const model_list&) = delete;

    model_list(model_list&& other)
    {
        std::scoped_lock both(lock_, other.lock_);
        loaded_ = other.loaded_;
        models_ = std::move(other.models_);
        other.models_.clear();
    }

    // Moving a list onto itself does nothing.
    model_list& operator=(model_list&& other)
    {
        if (this == &other)
            return *this;
        std::scoped_lock both(lock_, other.lock_);
        loaded_ = other.loaded_;
        models_ = std::move(other.models_);
        other.models_.clear();
        return *this;
    }

    // No lock: the owner destroys the list only when no other thread uses it.
    virtual ~model_list() = default;

    // Fills the list once. The flag is set before the initializer runs, so a
    // list whose initializer threw stays loaded until cleared.
    void load(const initializer& fill)
    {
        std::unique_lock guard(lock_);
        if (loaded_)
            return;
        loaded_ = true;
        if (fill)
            models_ = fill();
    }

    void clear()
    {
        sequence released;
        {
            std::unique_lock guard(lock_);
            loaded_ = false;
            released.swap(models_);
        }
    }

    bool is_loaded() const
    {
        std::shared_lock guard(lock_);
        return loaded_;
    }

    pointer find_first(const predicate& test) const
    {
        std::shared_lock guard(lock_);
        for (const auto& model : models_) {
            if (test(*model))
                return model;
        }
        return nullptr;
    }

    sequence find_all(const predicate& test) const
    {
        sequence found;
        std::shared_lock guard(lock_);
        for (const auto& model : models_) {
            if (test(*model))
                found.push_back(model);
        }
        return found;
    }

    // A copy of the pointers, taken under the shared lock.
    sequence snapshot() const
    {
        std::shared_lock guard(lock_);
        return models_;
    }

protected:
    mutable std::shared_mutex lock_;
    bool loaded_ = false;
    sequence models_;
};

} // namespace Vyk::geo2
