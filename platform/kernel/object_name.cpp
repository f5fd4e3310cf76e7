/*
 * Builds the POSIX shared-memory name of a suite object and takes such a name apart again.
 * PosixObjectName joins the prefix of user and namespace, a three-letter kind tag and the escaped
 * name; ParsePosixObjectName strips the same parts in the same order and undoes the escapes. Both
 * read VYK_IPC_NAMESPACE through PosixNamespacePrefix on each call, so nothing is cached here.
 */
#include "platform/kernel/object_name.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vyk::kernel {
namespace {

// A namespace needs its dots escaped because a dot ends it in the full name: "a.b" becomes
// "a%2Eb". The object name comes last, so its dots can stay.
std::string Escape(std::string_view text, bool escapeDot)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '/' || c == '\\' || (escapeDot && c == '.')) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

const char* KindTag(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Mapping: return "map";
    case ObjectKind::Mutex: return "mtx";
    case ObjectKind::Semaphore: return "sem";
    case ObjectKind::Event: return "evt";
    }
    return "unknown";
}

bool UnescapeObjectName(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the '%': in "a%2" i is 1 and the size 3, so it is
        // refused.
        if (i + 2 >= text.size())
            return false;
        const std::string code(text.substr(i + 1, 2));
        char* end = nullptr;
        const long value = std::strtol(code.c_str(), &end, 16);
        if (end != code.c_str() + 2)
            return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

} // namespace

bool ParsePosixObjectName(std::string_view posixName, ObjectKind& kind, std::string& name)
{
    const std::string prefix = PosixNamespacePrefix();
    if (!posixName.starts_with(prefix))
        return false;
    const std::string_view rest = posixName.substr(prefix.size());
    for (ObjectKind candidate : {ObjectKind::Mapping, ObjectKind::Mutex, ObjectKind::Semaphore, ObjectKind::Event}) {
        const std::string tag = std::string(KindTag(candidate)) + ".";
        if (rest.starts_with(tag)) {
            // Set before the name is decoded, so the caller may find kind changed even when the
            // result is false.
            kind = candidate;
            return UnescapeObjectName(rest.substr(tag.size()), name);
        }
    }
    return false;
}

std::string PosixNamespacePrefix()
{
    const char* ns = std::getenv("VYK_IPC_NAMESPACE");
    return "/vyk." + std::to_string(::getuid()) + "." + Escape(ns ? ns : "", true) + ".";
}

std::string PosixObjectName(ObjectKind kind, std::string_view name)
{
    return PosixNamespacePrefix() + KindTag(kind) + "." + Escape(name, false);
}

} // namespace vyk::kernel
