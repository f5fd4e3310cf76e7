// A writer process of the registry race tests, in the file named by
// VYK_REGISTRY_FILE:
//
//   registry_race_writer <writer> <rounds>
//
// Each round creates Race\W<writer>\Temp (the round before left it there),
// writes it, deletes it and creates it again. What stays written: under
// Race\W<writer>\Kept "v<round>" = round for every round, under
// Race\W<writer>\Temp "v" = the last round, and under Race\Shared\S<n>, keys
// all writers share, "w<writer>" = the last round r with r % 16 == n.
// It prints "half" once the first half of the rounds is acknowledged and
// "done" at the end; the first call that fails is told on standard error and
// ends it with exit code 1.
#include "platform/registry/registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Succeeded(LSTATUS rc, const char* call, int round)
{
    if (rc == ERROR_SUCCESS)
        return true;
    std::fprintf(stderr, "%s answered %ld in round %d\n", call, static_cast<long>(rc), round);
    return false;
}

bool SetDword(HKEY key, const std::string& name, DWORD value, int round)
{
    return Succeeded(
        RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
        "RegSetValueEx", round);
}

// Creates the key; `created` tells whether it had to be made.
HKEY Create(const std::string& path, int round, bool* created = nullptr)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (!Succeeded(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                   "RegCreateKeyEx", round))
        return nullptr;
    if (created)
        *created = disposition == REG_CREATED_NEW_KEY;
    return key;
}

// One round; false on the first failure.
bool Round(const std::string& own, HKEY kept, int writer, int round)
{
    const std::string temp = own + "\\Temp";
    HKEY first = Create(temp, round);
    if (!first || !SetDword(first, "v", static_cast<DWORD>(round), round))
        return false;
    if (!Succeeded(RegDeleteKey(HKEY_CURRENT_USER, temp.c_str()), "RegDeleteKey", round))
        return false;
    bool created = false;
    HKEY again = Create(temp, round, &created);
    if (!again || !SetDword(again, "v", static_cast<DWORD>(round), round))
        return false;
    // Only this writer makes and deletes its Temp key; the deleted key's
    // handle never reaches the new one.
    const DWORD stale = 0;
    if (!created || RegSetValueEx(first, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stale), sizeof stale) !=
                        ERROR_KEY_DELETED) {
        std::fprintf(stderr, "Temp key was not made anew in round %d\n", round);
        return false;
    }
    RegCloseKey(first);
    RegCloseKey(again);

    HKEY shared = Create("Race\\Shared\\S" + std::to_string(round % 16), round);
    if (!shared || !SetDword(shared, "w" + std::to_string(writer), static_cast<DWORD>(round), round))
        return false;
    RegCloseKey(shared);
    return SetDword(kept, "v" + std::to_string(round), static_cast<DWORD>(round), round);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int writer = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    const std::string own = "Race\\W" + std::to_string(writer);
    HKEY kept = Create(own + "\\Kept", -1);
    if (!kept)
        return 1;
    for (int round = 0; round < rounds; ++round) {
        if (!Round(own, kept, writer, round))
            return 1;
        if (round + 1 == rounds / 2) {
            std::puts("half");
            std::fflush(stdout);
        }
    }
    RegCloseKey(kept);
    std::puts("done");
    std::fflush(stdout);
    return 0;
}
