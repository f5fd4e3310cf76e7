/*
 * Throws the exception being handled once more inside a nested try, so that one list of handlers
 * can sort it by type.
 */
#include "core/caught_exception.h"

#include "platform/mfc/cexception.h"

#include <exception>

namespace Vyk {

std::string TakeCaughtException() noexcept
{
    try {
        try {
            throw;
        } catch (CException* error) {
            // The text is taken before Delete, after which the exception must not be touched.
            std::string text = error != nullptr ? error->GetErrorMessage().Str() : std::string();
            if (error != nullptr)
                error->Delete();
            return text.empty() ? "an archive or file exception" : text;
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
            return "an unknown exception";
        }
    } catch (...) {
        // Only the text could not be made (no memory for it).
        return {};
    }
}

} // namespace Vyk
