// Event template archives as the acquisition program writes them: the first
// byte chooses the reader (fire definitions, classes, templates, or the whole
// event settings payload of the relay server), the rest is its MFC archive.
// Whatever loads must store and load again to the same bytes.
#include "core/mfc_archive_wrapper.h"
#include "survey/event_settings.h"
#include "survey/event_templates.h"

#include <cstdint>
#include <cstring>

namespace {

bool SameBytes(const CByteArray& a, const CByteArray& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetSize())) == 0;
}

template <class T>
void LoadAndRoundTrip(CByteArray& input)
{
    T loaded;
    if (!LoadObjectFromByteArray(loaded, input))
        return;
    T copy(loaded);
    CByteArray first;
    if (!StoreObjectToByteArray(first, copy, 4096))
        __builtin_trap();
    T reloaded;
    if (first.GetSize() != 0 && !LoadObjectFromByteArray(reloaded, first))
        __builtin_trap();
    CByteArray second;
    if (!StoreObjectToByteArray(second, reloaded, 4096) || !SameBytes(first, second))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CByteArray input;
    input.SetSize(static_cast<INT_PTR>(size - 1));
    if (size > 1)
        std::memcpy(input.GetData(), data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        LoadAndRoundTrip<Vyk::Event::CFireDefCollection>(input);
        break;
    case 1:
        LoadAndRoundTrip<Vyk::Event::TemplateClassCollection>(input);
        break;
    case 2:
        LoadAndRoundTrip<Vyk::Event::TemplateCollection>(input);
        break;
    default:
        LoadAndRoundTrip<CEventingWrapperVector>(input);
        break;
    }
    return 0;
}
