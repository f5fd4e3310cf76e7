#pragma once
// Loading Brimlode's settings from its registry key into the document, the
// message switches and the server state, in the order the main frame loads
// them. Saving comes with the windows.
#include "platform/mfc/cstring.h"

class CBrimlodeDoc;
class CServerState;
class ISettingsProvider;

// The registry key's application name, product and component.
inline constexpr const char* kBrimlodeApplicationName = "Brimlode";
inline constexpr int kBrimlodeProduct = 2;
inline constexpr int kBrimlodeComponent = 1;

// What the loading needs from outside the key.
struct sServerSettingsContext
{
    // The project folder (for the share check); empty when unknown.
    CString projectFolder;
    // The project's log folder for "WriteMessagesToFile"; empty: no log file.
    CString logFolder;
    // The program's name for the log file ("brimlode").
    CString programName = "brimlode";
    // Whether this process may make shares (decides the share fallback).
    bool canMakeShares = false;
};

// "Registry Version", 0 when absent. Never fails.
int LoadRegistryVersion(ISettingsProvider& provider);
// The socket group, "Allowed Clients" and "Max Request Length" included,
// under the document's socket lock. Never fails beyond std::bad_alloc.
void LoadSocketSettings(ISettingsProvider& provider, CBrimlodeDoc& doc);
// The rates (integers when registryVersion is 0), the eight flags, the
// system selection (or the all-systems flag) and the disabled result buffers,
// under the document's output lock. Never fails beyond std::bad_alloc.
void LoadOutputSettings(ISettingsProvider& provider, CBrimlodeDoc& doc, int registryVersion);
// The five message switches; opens the message log file when
// "WriteMessagesToFile" is set and a log folder is given. Never fails beyond
// std::bad_alloc.
void LoadMessageSwitches(ISettingsProvider& provider, const sServerSettingsContext& context);
// "Host Name": kept only when it is one of this computer's adapter
// addresses, else the computer's host name; into the server state. Never
// fails beyond std::bad_alloc.
void LoadHostName(ISettingsProvider& provider, CServerState& state);
// "Share Name": kept only when a share of that name covers the project
// folder; else (when this process cannot make shares) the first share that
// covers it; without one "UNC Paths" is switched off. Name and path into the
// server state. Never fails beyond std::bad_alloc.
void LoadShareName(ISettingsProvider& provider, CBrimlodeDoc& doc, CServerState& state,
                   const sServerSettingsContext& context);
// The server state's version text: the release version of this program's
// product, from a registry object of its own (it re-points the provider it is
// asked on), falling back to the program's version table. Never fails beyond
// std::bad_alloc.
void LoadServerVersion(CServerState& state);

// All of the above in order (registry version, socket group, output group,
// message switches, host name, share name, version). Never fails beyond
// std::bad_alloc.
void LoadServerSettings(ISettingsProvider& provider, CBrimlodeDoc& doc, CServerState& state,
                        const sServerSettingsContext& context);
