// A drawing file from outside, three ways: the bytes as a bare ZKF file, the
// bytes as the ZKF data object of an XBC container, and the bytes as an XBC
// container whose headers are read one after another. Loading may fail only
// with an error of its own; a loaded tree has unique identifiers and clones
// into an equal walk. The same file read as a line file, up to its first
// error, gives such a tree too, and survey lines that all have a name.
#include "cad/zkf/zkf_load.h"
#include "cad/model/visitor_utilities.h"
#include "cad/model/zkf_line_file.h"
#include "cad/xbc/xbc_container.h"

#include <boost/filesystem.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

namespace cad = Vyk::cad;

// One scratch file per process, removed when it ends.
class zkf_fuzz_scratch
{
public:
    zkf_fuzz_scratch()
        : m_path(boost::filesystem::temp_directory_path() /
                 ("vyk-zkf-fuzz-" + std::to_string(::getpid()) + ".bin"))
    {
    }
    ~zkf_fuzz_scratch()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove(m_path, ignored);
    }
    const boost::filesystem::path& path() const { return m_path; }

private:
    boost::filesystem::path m_path;
};

const boost::filesystem::path& ZkfFuzzFile()
{
    static const zkf_fuzz_scratch scratch;
    return scratch.path();
}

void ZkfFuzzWrite(const std::string& bytes)
{
    std::ofstream out(ZkfFuzzFile().string(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        __builtin_trap();
}

// The identifiers of a tree in pre-order.
class zkf_fuzz_walk : public cad::function_visitor
{
public:
    std::vector<std::uint32_t> ids;
    void apply(const cad::primitive& p) override { ids.push_back(p.id); }
};

void ZkfFuzzCheckTree(const cad::group& g)
{
    zkf_fuzz_walk walk;
    g.accept(walk);
    const std::unordered_set<std::uint32_t> unique(walk.ids.begin(), walk.ids.end());
    if (unique.size() != walk.ids.size())
        __builtin_trap();
    const std::unique_ptr<cad::primitive> copy(g.clone());
    zkf_fuzz_walk copied;
    copy->accept(copied);
    if (copied.ids != walk.ids)
        __builtin_trap();
}

void ZkfFuzzLoad()
{
    try {
        cad::group g;
        Vyk::zkf::load_group(ZkfFuzzFile(), g);
        ZkfFuzzCheckTree(g);
    } catch (const std::bad_alloc&) {
        // Every allocation is bounded by the bytes present.
        __builtin_trap();
    } catch (const std::exception&) {
        // The loader's own errors: the caller treats the file as not loaded.
    }
}

void ZkfFuzzLineFile()
{
    try {
        cad::group g;
        Vyk::zkf::load_group_up_to_error(ZkfFuzzFile(), g);
        ZkfFuzzCheckTree(g);
        for (const CSurveyLine& line : cad::read_zkf_line_file(CString(ZkfFuzzFile().string().c_str()), nullptr)) {
            if (line.name.empty() || line.Sections().empty())
                __builtin_trap();
        }
    } catch (...) {
        // Nothing may leave the line-file reading, not even bad_alloc: every
        // allocation is bounded by the bytes present.
        __builtin_trap();
    }
}

void ZkfFuzzInContainer(const std::string& bytes)
{
    {
        Vyk::XbcContainer x;
        if (x.OpenFile(ZkfFuzzFile(), "w+b") != 0)
            __builtin_trap();
        static const std::string header = "%% KRV 3.0 Binary\n%%\f\n";
        x.Write(header.data(), 1, header.size());
        x.BeginObject(Vyk::xbc_zkf_object_id, 1, 0);
        const std::int64_t outer = x.Tell();
        x.BeginObject(Vyk::xbc_zkf_data_id, 1, 0);
        x.Write(bytes.data(), 1, bytes.size());
        x.EndObject();
        x.RewriteObjectHeader(outer);
        x.BeginObject(Vyk::xbc_end_record_id, 1, 0);
        x.EndObject();
    }
    ZkfFuzzLoad();
}

void ZkfFuzzContainerHeaders()
{
    Vyk::XbcContainer x;
    if (x.OpenFile(ZkfFuzzFile(), "rb") != 0)
        return;
    if (!Vyk::XbcStatusUsable(x.ReadHeader()))
        return;
    for (int record = 0; record < 1000; ++record) {
        std::int64_t size = 0;
        const int id = x.ReadObjectHeader(&size);
        if (id == -1 || id == Vyk::xbc_end_record_id)
            return;
        // Children first, as a reader of nested objects goes; else skip.
        if (size < 0 || (record % 2 == 1 && !x.Seek(x.PayloadStart() + size)))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ZkfFuzzWrite(bytes);
    ZkfFuzzLoad();
    ZkfFuzzLineFile();
    ZkfFuzzContainerHeaders();
    ZkfFuzzInContainer(bytes);
    return 0;
}
