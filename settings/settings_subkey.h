#pragma once
// The settings objects of a session keep their values in sub-keys of their
// own below the session provider's key ("FixDef", "AutoSurvey", ...): the
// provider's application and section become the application path, its
// product and component are kept, the root is HKEY_CURRENT_USER.
#include "settings/settings_provider.h"
#include "settings/vyk_registry.h"

#include <memory>

// A registry provider on that sub-key, created when absent; null when the
// parent is not a registry provider.
std::unique_ptr<CVYKRegistry> OpenSettingsSubKey(ISettingsProvider& parent, const char* subKey);
// Deletes the sub-key with everything below it.
void DeleteSettingsSubKey(ISettingsProvider& parent, const char* subKey);
