#pragma once
// The geodesy library's exceptions. Everything the library throws derives from
// geo_error, except the plain file errors of core/file_open_error.h, which
// readers outside this library share.
#include "geo2/operations/point3.h"

#include <stdexcept>
#include <string>

namespace Vyk::geo2 {

// A failure with a message that is kept exactly as given.
class geo_error : public std::runtime_error
{
public:
    explicit geo_error(const std::string& message) : std::runtime_error(message) {}
};

// A data file that was looked for and is not there; file_name is the name as
// it was given, without quoting.
class file_not_found : public geo_error
{
public:
    explicit file_not_found(const std::string& name)
        : geo_error("geo2::error: file '" + name + "' cannot be found"), file_name(name)
    {
    }

    std::string file_name;
};

// A value that cannot be computed or given: value is the offending point,
// (0, 0, 0) when the operation has none to report.
class undefined_result : public geo_error
{
public:
    undefined_result() : undefined_result("geo2::error: result not defined", {0.0, 0.0, 0.0}) {}
    undefined_result(const std::string& message, const point3& point) : geo_error(message), value(point) {}

    point3 value;
};

class operation;

// Two neighbours of an operation sequence that nothing joins. Keeps neither.
class invalid_sequence : public geo_error
{
public:
    invalid_sequence(const operation* /*first*/, const operation* /*second*/)
        : geo_error("geo2::error: Cannot link two unrelated operations")
    {
    }
};

} // namespace Vyk::geo2
