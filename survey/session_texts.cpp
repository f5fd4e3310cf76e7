/*
 * Turns session text ids into the English words shown to the user and fills a list with the three
 * direction choices. The warnings are put together from shared fragments, so wording changed in
 * one fragment changes in each message that uses it.
 */
#include "survey/session.h"

namespace {

constexpr const char* kBearings =
    "Inconsistency in the order of the line bearings\n(Each next line should have opposite direction to the "
    "previous one)\n\n";
constexpr const char* kSingleLinesOnly =
    "that coordinates from selected points or routes will not be send. Only single lines are supported\n\n";
constexpr const char* kContinue = "Do you want to continue sending the selected list?";

}  // namespace

CString GetSessionText(int id)
{
    switch (id)
    {
    case IDS_SESSION_DIRECTION_PLANNING:
        return "Planning";
    case IDS_SESSION_DIRECTION_SAME:
        return "Same as previous";
    case IDS_SESSION_DIRECTION_OPPOSITE:
        return "Opposite to previous";
    case IDS_SESSION_BEARINGS_INCONSISTENT:
        // The first operand must be a CString, because two plain character pointers cannot be
        // joined with +.
        return CString(kBearings) + kContinue + " ";
    case IDS_SESSION_BEARINGS_INCONSISTENT_OTHER_KINDS:
        return CString(kBearings) + "Further notice " + kSingleLinesOnly + kContinue + "\n";
    case IDS_SESSION_OTHER_KINDS:
        return CString("Notice ") + kSingleLinesOnly + kContinue + "\n";
    case IDS_SESSION_NONAME:
        return "Noname";
    default:
        return {};
    }
}

int FillDirectionChoices(Vyk::IListSink& combo)
{
    combo.ResetContent();
    const int ids[] = {IDS_SESSION_DIRECTION_PLANNING, IDS_SESSION_DIRECTION_SAME, IDS_SESSION_DIRECTION_OPPOSITE};
    // The stored data is the position 0 to 2 in ids, not the text id. It is attached at the index
    // AddString returns, so text and data stay paired wherever the list puts the item.
    for (std::uintptr_t data = 0; data < std::size(ids); ++data)
        combo.SetItemData(combo.AddString(GetSessionText(ids[data])), data);
    return combo.GetCount();
}
