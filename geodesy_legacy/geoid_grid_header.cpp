// The headers of the geoid grid files, read into a height model record. The
// files come from outside: every value is read into zeroed storage, so a short
// file gives zeros, never stale memory.
#include "core/text_file.h"
#include "core/vlog.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/proj_stereo.h"
#include "platform/win/codepage.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One second of arc in degrees, 1/3600: 169200 seconds become 47 degrees.
constexpr double kGeoidHeaderSecondsToDegrees = 0.0002777777777777778;

// The header's bytes in file order; an I/O error is remembered, a short read is not one.
class GeoidHeaderReader
{
public:
    explicit GeoidHeaderReader(const CString& path)
    {
        const std::string system = win::ToSystemPath(path.View());
        m_fd = ::open(system.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info
        {
        };
        // The check runs on the open descriptor, so it judges the very file that Read will use. A
        // directory or device is closed again and counts as not open.
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    GeoidHeaderReader(const GeoidHeaderReader&) = delete;
    GeoidHeaderReader& operator=(const GeoidHeaderReader&) = delete;
    ~GeoidHeaderReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_error != 0; }
    int Error() const { return m_error; }

    // The bytes that arrived (at most size); the rest of data stays as it was.
    std::size_t Read(void* data, std::size_t size)
    {
        auto* bytes = static_cast<char*>(data);
        std::size_t done = 0;
        // read may deliver less than asked for, hence the loop. Once m_error is set, later calls
        // return 0 at once, so a run of Value calls needs just one Failed check at its end.
        while (done < size && m_error == 0) {
            const ssize_t n = ::read(m_fd, bytes + done, size - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n == 0)
                break;
            else if (errno != EINTR)
                m_error = errno;
        }
        return done;
    }
    // Takes the bytes in the machine's own order; nothing is swapped. When the file ends inside
    // the value, the bytes that arrived are kept and the rest stay zero.
    template <typename T>
    T Value()
    {
        T value{};
        Read(&value, sizeof value);
        return value;
    }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Below, layout 1 goes with the headers that give row and column counts (13, 19, 28), and
// gridCoordinates is 1 for 20, 21, 25 and 26.
void SetGeoidFormatCodes(CGeoidInfo& info, int gridCoordinates, int layout, int encoding)
{
    info.GridCoordinates = gridCoordinates;
    info.LayoutCode = layout;
    info.EncodingCode = encoding;
}

using GeoidMinMaxFunction = void (*)(double*, double*, double*, double*, double*, double*);

// The library function fills six fields through pointers. The cast cannot check its signature, so
// it must match GeoidMinMaxFunction, latitude before longitude.
bool ReadGeoidDllExtents(CGeoidInfo& info)
{
    if (info.GeoidFile.IsEmpty() || info.MinMaxFunction.IsEmpty())
        return false;
    // Only the product folders are searched: a model record must not make the
    // programs run a library from wherever its file name points.
    const CString name = FileTitleFromPath(info.GeoidFile, false);
    vyk::kernel::DynamicLibrary library = LoadProductLibrary(name);
    if (!library.IsOpen())
        return false;
    if (const auto function = reinterpret_cast<GeoidMinMaxFunction>(library.Symbol(info.MinMaxFunction)))
        function(&info.MinLatitude, &info.MaxLatitude, &info.LatitudeStep, &info.MinLongitude, &info.MaxLongitude,
                 &info.LongitudeStep);
    SetGeoidFormatCodes(info, 0, -1, -1);
    return true;
}

// Must list the same options as the cases of ReadGeoidHeaderOfOption. ReadGridHeader asks here
// first, so other options never get their file opened.
bool HasGeoidHeaderLayout(int option)
{
    switch (option) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 25:
    case 26:
    case 28: return true;
    default: return false;
    }
}

// Reads run strictly forward, so the order of the statements is the field order in the file. On
// false the extents may already be overwritten.
bool ReadGeoidHeaderOfOption(CGeoidInfo& info, GeoidHeaderReader& file)
{
    switch (info.FileOption) {
    case 10:
    case 11: {
        float v[6] = {};
        if (file.Read(v, sizeof v) == sizeof v) {
            const double s = kGeoidHeaderSecondsToDegrees;
            // Option 10 keeps each step right after its range, option 11 puts both last. With v[2]
            // = 60, option 10 gets a latitude step of 1/60 degree, option 11 a minimum longitude
            // of that size.
            const bool lld = info.FileOption == 10;
            info.MinLatitude = v[0] * s;
            info.MaxLatitude = v[1] * s;
            info.LatitudeStep = (lld ? v[2] : v[4]) * s;
            info.MinLongitude = (lld ? v[3] : v[2]) * s;
            info.MaxLongitude = (lld ? v[4] : v[3]) * s;
            info.LongitudeStep = v[5] * s;
        }
        SetGeoidFormatCodes(info, 0, 0, 0);
        return true;
    }
    case 12: {
        double* targets[6] = {&info.MinLatitude,  &info.MaxLatitude,  &info.MinLongitude,
                              &info.MaxLongitude, &info.LatitudeStep, &info.LongitudeStep};
        for (double* target : targets) {
            // Degrees, minutes and ten-thousandths of a second: {-7, 30, 180000} is 7 + 0.5 +
            // 18/3600 = 7.505, stored as -7.505.
            std::int32_t dms[3] = {};
            file.Read(dms, sizeof dms);
            // The sign is the degrees' alone.
            const double value = std::abs(static_cast<double>(dms[0])) + std::abs(static_cast<double>(dms[1])) / 60.0 +
                                 std::abs(static_cast<double>(dms[2])) / 3600.0 / 10000.0;
            *target = dms[0] < 0 ? -value : value;
        }
        SetGeoidFormatCodes(info, 0, 0, 2);
        return true;
    }
    case 13: {
        info.MinLatitude = file.Value<double>();
        info.MinLongitude = file.Value<double>();
        info.LatitudeStep = file.Value<double>();
        info.LongitudeStep = file.Value<double>();
        const auto rows = file.Value<std::int32_t>();
        const auto columns = file.Value<std::int32_t>();
        const auto kind = file.Value<std::int32_t>();
        // The header holds counts, not maxima: 181 rows at 0.5 from -45 end at 180 * 0.5 - 45 =
        // 45.
        info.MaxLatitude = (static_cast<double>(rows) - 1.0) * info.LatitudeStep + info.MinLatitude;
        info.MaxLongitude = (static_cast<double>(columns) - 1.0) * info.LongitudeStep + info.MinLongitude;
        // A 1 in the opposite byte order would read as 16777216. Unlike option 28, nothing is
        // swapped and used; the header is refused.
        if (kind != 1) {
            info.ByteOrder = -1;
            return false;
        }
        SetGeoidFormatCodes(info, 0, 1, 0);
        return true;
    }
    case 16: {
        // The extents are fixed to the whole globe and the step follows from n: a first value of
        // 34560 gives n = 8640 and 360 / 8640 = 1/24 degree.
        const int n = file.Value<std::int32_t>() / 4;
        info.MinLatitude = -90.0;
        info.MaxLatitude = 90.0;
        info.MinLongitude = 0.0;
        info.MaxLongitude = 360.0;
        info.LatitudeStep = info.LongitudeStep = 360.0 / n;
        if (n != 8640 && n != 21600) {
            info.ByteOrder = -1;
            return false;
        }
        SetGeoidFormatCodes(info, 0, 0, 0);
        return true;
    }
    case 17: {
        const double s = kGeoidHeaderSecondsToDegrees;
        info.MinLatitude = file.Value<std::int32_t>() * s;
        info.MaxLatitude = file.Value<std::int32_t>() * s;
        info.MinLongitude = file.Value<std::int32_t>() * s;
        info.MaxLongitude = file.Value<std::int32_t>() * s;
        info.LatitudeStep = file.Value<std::uint16_t>() * s;
        info.LongitudeStep = file.Value<std::uint16_t>() * s;
        file.Value<std::uint32_t>(); // two unsigned 16-bit values, not used
        const double scale = file.Value<double>();
        // Tested before Factor and Mask change. A header cut off before this marker gives 0 and is
        // refused.
        if (file.Value<std::uint16_t>() != 4)
            return false;
        SetGeoidFormatCodes(info, 0, 0, 2);
        // A scale of 1000 gives a factor of 0.001 and a mask of 9.999. Zero falls back to 1
        // instead of being divided by.
        info.Factor = scale == 0.0 ? 1.0 : 1.0 / scale;
        info.Mask = info.Factor * 9999.0;
        return true;
    }
    case 19: {
        file.Value<std::uint32_t>();
        const auto columns = file.Value<std::int16_t>();
        const auto rows = file.Value<std::int16_t>();
        info.MinLongitude = file.Value<double>();
        info.MaxLongitude = file.Value<double>();
        info.MinLatitude = file.Value<double>();
        info.MaxLatitude = file.Value<double>();
        file.Value<double>();
        file.Value<double>();
        // 101 columns span 100 intervals, so 5 to 15 gives a step of 0.1. A count of 1 or less has
        // no interval and leaves the step alone.
        if (columns > 1)
            info.LongitudeStep = (info.MaxLongitude - info.MinLongitude) / (columns - 1);
        if (rows > 1)
            info.LatitudeStep = (info.MaxLatitude - info.MinLatitude) / (rows - 1);
        if (columns <= 1 || rows <= 1)
            return false;
        SetGeoidFormatCodes(info, 0, 1, 0);
        return true;
    }
    case 20:
    case 21:
    case 25:
    case 26: {
        float v[6] = {};
        if (file.Read(v, sizeof v) == sizeof v) {
            const bool interleaved = info.FileOption == 20 || info.FileOption == 25;
            info.MinLatitude = v[0];
            info.MaxLatitude = v[1];
            info.LatitudeStep = interleaved ? v[2] : v[4];
            info.MinLongitude = interleaved ? v[3] : v[2];
            info.MaxLongitude = interleaved ? v[4] : v[3];
            info.LongitudeStep = v[5];
        }
        SetGeoidFormatCodes(info, 1, 0, 0);
        return true;
    }
    case 28: {
        double values[4] = {};
        std::uint32_t counts[2] = {};
        file.Read(values, sizeof values);
        file.Read(counts, sizeof counts);
        // Counts are expected below 65536, so set high bits mean the opposite byte order: 181 then
        // reads as 0xB5000000. Both arrays are reversed together.
        if ((counts[0] >> 16) != 0 || (counts[1] >> 16) != 0) {
            info.ByteOrder = -1;
            ReverseByteOrder(values, sizeof(double), 4);
            ReverseByteOrder(counts, sizeof(std::uint32_t), 2);
        }
        info.MinLatitude = values[0];
        info.MinLongitude = values[1];
        info.LatitudeStep = values[2];
        info.LongitudeStep = values[3];
        // The count is unsigned, so it becomes double before 1 is subtracted; 0 gives -1 instead
        // of wrapping.
        info.MaxLatitude = (static_cast<double>(counts[0]) - 1.0) * info.LatitudeStep + info.MinLatitude;
        info.MaxLongitude = (static_cast<double>(counts[1]) - 1.0) * info.LongitudeStep + info.MinLongitude;
        SetGeoidFormatCodes(info, 0, 1, 0);
        CString lower = info.GeoidFile;
        lower.MakeLower();
        // The test against -0.001 keeps a second read of the header from scaling again: 1 becomes
        // -0.001 and stays there.
        if ((lower.Find("vertcon") >= 0 || lower.Find("vcn") >= 0) && info.Factor != -0.001)
            info.Factor *= -0.001;
        info.Mask = -88.8888;
        return true;
    }
    default: return false;
    }
}

} // namespace

bool CGeoidInfo::ReadGridHeader()
{
    if (FileOption == 0)
        return true;
    if (IsDllFileOption(FileOption))
        return ReadGeoidDllExtents(*this);
    if (!HasGeoidHeaderLayout(FileOption) || GeoidFile.IsEmpty())
        return false;
    GeoidHeaderReader file(GeoidFile);
    if (!file.IsOpen())
        return false;
    const bool result = ReadGeoidHeaderOfOption(*this, file);
    // An I/O error overrides the result, because the zeros left by failed reads can pass for a
    // header in layouts without a marker.
    if (file.Failed()) {
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "%s",
                      ("Error reading " + GeoidFile + ": " + std::strerror(file.Error())).GetString());
        return false;
    }
    return result;
}
