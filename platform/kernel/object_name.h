#pragma once
// Maps the suite's object names onto POSIX shared-memory names.
#include <string>
#include <string_view>

namespace vyk::kernel {

// Kinds of named objects; each kind has names of its own, as the suite never
// gives two kinds the same name.
enum class ObjectKind { Mapping, Mutex, Semaphore, Event };

// "/vyk.<uid>.<namespace>.<kind>.<name>", where the namespace is the value of
// VYK_IPC_NAMESPACE (empty by default). '%', '/' and '\' are written as %25,
// %2F and %5C (and '.' in the namespace as %2E), so the mapping is one-to-one.
std::string PosixObjectName(ObjectKind kind, std::string_view name);

// The kind and suite name of a POSIX name of the current namespace; false
// for any other name.
bool ParsePosixObjectName(std::string_view posixName, ObjectKind& kind, std::string& name);

// Start of every POSIX name of the current user and namespace ("/vyk.<uid>.<namespace>.").
std::string PosixNamespacePrefix();

} // namespace vyk::kernel
