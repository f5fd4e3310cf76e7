#pragma once
// The bytes of one block as the intake holds them, handed to the payloads
// that send them without a copy. A payload's bytes never change under it: a
// change made while a payload holds them goes into another vector (the one
// replaced before, once no payload holds it any more, else a new one). Used
// under the block's group mutex only; payloads let go of their share on any
// thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class BlockBytes
{
public:
    using Bytes = std::vector<std::uint8_t>;
    using const_iterator = Bytes::const_iterator;
    using iterator = const_iterator;
    using value_type = std::uint8_t;

    BlockBytes& operator=(Bytes bytes)
    {
        m_bytes = std::make_shared<Bytes>(std::move(bytes));
        return *this;
    }

    std::size_t size() const { return m_bytes ? m_bytes->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return m_bytes ? m_bytes->data() : nullptr; }
    std::uint8_t* data() { return Writable().data(); }
    const std::uint8_t& operator[](std::size_t at) const { return (*m_bytes)[at]; }
    std::uint8_t& operator[](std::size_t at) { return Writable()[at]; }
    const_iterator begin() const { return m_bytes ? m_bytes->cbegin() : Empty().cbegin(); }
    const_iterator end() const { return m_bytes ? m_bytes->cend() : Empty().cend(); }

    void assign(const std::uint8_t* first, const std::uint8_t* last) { Fresh().assign(first, last); }
    void assign(std::size_t count, std::uint8_t value) { Fresh().assign(count, value); }
    void resize(std::size_t count) { Writable().resize(count); }
    void clear() { Fresh().clear(); }

    // The vector to change in place, its bytes kept. Throws std::bad_alloc only.
    Bytes& Writable()
    {
        if (IsOwnedHere(m_bytes))
            return *m_bytes;
        const std::shared_ptr<Bytes> held = m_bytes;
        Bytes& fresh = Fresh();
        if (held)
            fresh.assign(held->begin(), held->end());
        return fresh;
    }

    // A vector of this block's own to be filled anew (its bytes are stale).
    // Throws std::bad_alloc only.
    Bytes& Refill() { return Fresh(); }

    // The bytes for a payload to keep; null while there are none. Never fails.
    std::shared_ptr<const Bytes> Share() const { return m_bytes; }

    friend bool operator==(const BlockBytes& a, const Bytes& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static const Bytes& Empty()
    {
        static const Bytes none;
        return none;
    }

    // True when nobody else holds the vector; the acquire fence orders this
    // thread's writes after the reads of the payload that let go of it last.
    static bool IsOwnedHere(const std::shared_ptr<Bytes>& bytes)
    {
        if (!bytes || bytes.use_count() != 1)
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    // A vector of this block's own to be filled anew; its bytes are stale.
    Bytes& Fresh()
    {
        if (!m_bytes) {
            m_bytes = std::make_shared<Bytes>();
            return *m_bytes;
        }
        if (IsOwnedHere(m_bytes))
            return *m_bytes;
        // A vector nobody holds any more is filled again rather than new
        // memory allocated (and faulted in) for every copy.
        std::shared_ptr<Bytes> next;
        if (IsOwnedHere(m_spare)) {
            next = std::move(m_spare);
        } else {
            next = IsOwnedHere(m_older) ? std::move(m_older) : std::make_shared<Bytes>();
            m_older = std::move(m_spare);
        }
        m_spare = std::move(m_bytes);
        m_bytes = std::move(next);
        return *m_bytes;
    }

    std::shared_ptr<Bytes> m_bytes;
    // The vectors replaced last and the time before, kept for reuse once
    // their payloads let go: one may still be sent while the other waits
    // in the newest payload.
    std::shared_ptr<Bytes> m_spare;
    std::shared_ptr<Bytes> m_older;
};
