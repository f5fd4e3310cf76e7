#include "platform/kernel/object_name.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vyk::kernel {
namespace {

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

} // namespace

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
