#pragma once
// A value of static storage that is made in place and never destroyed.
//
// Threads outlive main: a detached worker, a reader blocked in a read, a
// reaper waiting for a child. While the exit handlers run they may still
// reach a table or a service slot kept in a function-local static, and a
// static with a destructor would be gone under them. Kept in this holder the
// value stays usable to the very end of the process; the memory goes with
// the process.
//
//   Table& TheTable()
//   {
//       static win::NeverDestroyed<Table> table;
//       return *table;
//   }

#include <new>
#include <type_traits>
#include <utility>

namespace win
{

template <class T>
class NeverDestroyed
{
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(m_storage)); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

namespace never_destroyed_detail
{
struct Destructed
{
    ~Destructed() {}
};
} // namespace never_destroyed_detail

// No destructor is registered at exit for a holder of static storage.
static_assert(std::is_trivially_destructible_v<NeverDestroyed<never_destroyed_detail::Destructed>>);

} // namespace win
