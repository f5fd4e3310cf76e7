/*
 * Keeps one operation per item: assignment clones the other's, and building replaces it only after
 * creation succeeded, ending pointers handed out earlier.
 */
#include "geo2/operations/operation_builder.h"

namespace Vyk::geo2 {

operation_builder& operation_builder::operator=(const operation_builder& other)
{
    if (this != &other)
        built_operation = other.built_operation ? other.built_operation->clone() : nullptr;
    return *this;
}

operation* operation_builder::build_operation()
{
    built_operation = create_operation();
    return built_operation.get();
}

} // namespace Vyk::geo2
