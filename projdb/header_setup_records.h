#pragma once
// Searches over lists of record copies (a CHdrSubList or a definition list)
// and the unit texts of unit types. The CHdrList lookups of the set-up
// records are declared with the list (header_list.h).
#include "projdb/definition_list.h"
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace header_setup_search {

inline std::size_t CopySizeOf(const CHdrSubList& list)
{
    return static_cast<std::size_t>(list.GetCopySize());
}
inline std::size_t CopySizeOf(const CDefinitionList& list)
{
    return list.GetRecordSize();
}

// The first copy for which match holds; null when none. Fields outside a
// copy read as 0.
template <typename List>
std::uint8_t* FindFirstCopy(const List* list, const std::function<bool(Vyk::RecordBytes::ConstBytes)>& match)
{
    if (list == nullptr)
        return nullptr;
    const std::size_t size = CopySizeOf(*list);
    for (POSITION position = list->GetHeadPosition(); position != nullptr;) {
        auto* copy = static_cast<std::uint8_t*>(const_cast<List*>(list)->GetNext(position));
        if (copy != nullptr && match({copy, size}))
            return copy;
    }
    return nullptr;
}

inline int Reduced(int id)
{
    return id > 9999 ? id % 10000 : id;
}

} // namespace header_setup_search

// Searches over a list of copies; null when nothing matches or the list is
// null. Never fail.
template <typename List>
std::uint8_t* FindRecordById(int key, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == key; });
}
// id in 1 to 9999.
template <typename List>
std::uint8_t* FindRecordByIdRange(int id, const List* list)
{
    return id >= 1 && id <= 9999 ? FindRecordById(id, list) : nullptr;
}
template <typename List>
std::uint8_t* FindRecordByPair(int key, int key2, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_search::FindFirstCopy(
        list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == key && rb::ReadInt32(r, 4) == key2; });
}
// type -1: any.
template <typename List>
std::uint8_t* FindRecordByPairAndType(int key, int key2, int type, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    type = header_setup_search::Reduced(type);
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 0) == key && rb::ReadInt32(r, 4) == key2 && (type == -1 || rb::ReadInt32(r, 8) == type);
    });
}
// a -1: any.
template <typename List>
std::uint8_t* FindRecordByKeys(int key, int key2, int a, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    a = header_setup_search::Reduced(a);
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 4) == key && rb::ReadInt32(r, 8) == key2 && (a == -1 || rb::ReadInt32(r, 12) == a);
    });
}
template <typename List>
std::uint8_t* FindRecordAt4(int id, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    if (id <= 0)
        return nullptr;
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == id; });
}
template <typename List>
std::uint8_t* FindRecordAt4And8(int a, int key, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    if (a <= 0)
        return nullptr;
    return header_setup_search::FindFirstCopy(
        list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == a && rb::ReadInt32(r, 8) == key; });
}
template <typename List>
std::uint8_t* FindRecordAt8And4(int key, int key2, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_search::FindFirstCopy(
        list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 8) == key && rb::ReadInt32(r, 4) == key2; });
}
// key -1: any.
template <typename List>
std::uint8_t* FindRecordAt12(int a, int key, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    if (a <= 0)
        return nullptr;
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 12) == a && (key == -1 || rb::ReadInt32(r, 8) == key);
    });
}
template <typename List>
std::uint8_t* FindRecordAt8(int key, const List* list)
{
    namespace rb = Vyk::RecordBytes;
    if (key == 0)
        return nullptr;
    return header_setup_search::FindFirstCopy(list, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 8) == key; });
}

// The unit library's long name or short text of the unit a unit type maps
// to. Never fails.
std::string GetUnitText(int unitType, bool longForm);

// One 72-byte RecId 260 record from a 36-byte RecId 128 record, as the
// upgrade makes it (selector 0). Never fails; null arguments do nothing.
void MakeUsblRecord(std::uint8_t* target, const std::uint8_t* oldRecord);
