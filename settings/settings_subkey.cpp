/*
 * Opens or deletes a registry key below the key of a given provider. Both functions cast the
 * provider to the registry kind, then search for the product and component numbers whose built
 * path equals the provider's own. Those numbers and the provider's application path address the
 * sub-key. If the cast or the search fails, opening gives null and deleting does nothing.
 */
#include "settings/settings_subkey.h"

namespace {

struct SubKeyLocation {
    CString application;
    int product = 0;
    int component = 0;
};

// The provider keeps its product and component to itself; they are the pair
// whose layout path is the provider's own path.
bool Locate(CVYKRegistry& parent, SubKeyLocation& out)
{
    const CString application = parent.GetSubKeyPath();
    const CString path = parent.GetPath();
    constexpr int kProducts = 32;
    constexpr int kComponents = 16;
    // At most 32 * 16 = 512 paths are built, with the component running fastest: product 2 with
    // component 1 is the 34th. The first match wins, and a pair outside these bounds is not found.
    for (int product = 0; product < kProducts; ++product)
        for (int component = 0; component < kComponents; ++component) {
            const char* app = application.IsEmpty() ? nullptr : application.GetString();
            if (BuildRegistryKeyPath(app, nullptr, product, component) != path) continue;
            out = {application, product, component};
            return true;
        }
    return false;
}

}  // namespace

std::unique_ptr<CVYKRegistry> OpenSettingsSubKey(ISettingsProvider& parent, const char* subKey)
{
    auto* registry = dynamic_cast<CVYKRegistry*>(&parent);
    SubKeyLocation where;
    if (!registry || !Locate(*registry, where)) return nullptr;
    // Without an application of its own the sub-key itself is the application.
    if (where.application.IsEmpty())
        return std::make_unique<CVYKRegistry>(CString(subKey), where.product, where.component);
    return std::make_unique<CVYKRegistry>(where.application, CString(subKey), where.product, where.component);
}

void DeleteSettingsSubKey(ISettingsProvider& parent, const char* subKey)
{
    auto* registry = dynamic_cast<CVYKRegistry*>(&parent);
    SubKeyLocation where;
    if (!registry || !Locate(*registry, where)) return;
    if (where.application.IsEmpty()) {
        CVYKRegistry::DeleteKeyTree(subKey, CString(), where.product, where.component);
        return;
    }
    CVYKRegistry::DeleteKeyTree(where.application, CString(subKey), where.product, where.component);
}
