/*
 * Changes the zone of the whole process, so guards must nest and no other thread should use local
 * time meanwhile; tzset makes the C library notice each change.
 */
#pragma once
// Sets TZ for one test and restores the previous value afterwards.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TzGuard
{
public:
    explicit TzGuard(const char* zone)
    {
        // Copied, because setenv may invalidate the returned pointer.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TzGuard()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard&) = delete;
    TzGuard& operator=(const TzGuard&) = delete;

private:
    std::optional<std::string> m_old;
};
