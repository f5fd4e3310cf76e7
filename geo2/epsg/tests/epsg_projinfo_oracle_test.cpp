// Identification beside PROJ's own: projinfo --identify, run by the test on
// the same uncoded texts, over the dataset generated from the same proj.db.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. posix_spawn takes the list below, so projinfo runs
// with the test's own environment.
extern char** environ;

namespace epsg_projinfo_oracle_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

// The projinfo on the PATH; empty when there is none.
std::string find_projinfo()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t begin = 0;
    // The test is <= so that the last folder, which has no colon after it, is handled like the
    // others. For "a:b" begin goes 0, 2, 4 and stops past the size 3; an empty PATH gives one
    // empty entry, which is skipped.
    while (begin <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', begin), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(begin, end - begin)) / "projinfo";
        if (end > begin && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        begin = end + 1;
    }
    return {};
}

// One projinfo run, started at once; its output read by finish.
class projinfo_run
{
public:
    // Returns as soon as the process is started, without reading from it, which is what lets
    // several runs overlap. The text is a plain argument and passes through no shell, so the
    // quotes and brackets of WKT need no escaping.
    projinfo_run(const std::string& program, const std::string& text)
    {
        int pipe_ends[2];
        // O_CLOEXEC keeps both ends out of other children started meanwhile. A copy of the write
        // end in a neighbouring projinfo would hold this pipe open, and finish would wait for that
        // process too. The copy that adddup2 makes as standard output does not carry the flag.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        // Only standard output is parsed; diagnostics are dropped so that they do not mix with the
        // test's own output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments{program, "--identify", "-q", "-o", "WKT1_GDAL", text};
        // The pointers lead into the strings of arguments, which must stay alive and unchanged
        // until posix_spawn returns. The closing null ends the list.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        // The actions are no longer needed once posix_spawn has returned. The parent's write end
        // must be closed as well: while it is open, read in finish would never report the end of
        // the output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[1]);
        read_end_ = pipe_ends[0];
        // The destructor does not run for an object whose constructor throws, so the read end has
        // to be closed here.
        if (spawned != 0) {
            ::close(read_end_);
            throw std::runtime_error("projinfo did not start");
        }
    }
    // A copy would close the same descriptor and wait for the same process a second time.
    projinfo_run(const projinfo_run&) = delete;
    projinfo_run& operator=(const projinfo_run&) = delete;
    // Collects the process even when a test leaves early, so no zombie remains.
    ~projinfo_run() { finish(); }

    // Its output; waits for the end of the process.
    const std::string& finish()
    {
        // A read end of -1 marks a finished run: later calls, the destructor's among them, return
        // the stored output at once.
        if (read_end_ >= 0) {
            char buffer[4096];
            ssize_t got = 0;
            // Read to the end before waiting: a child with more output than the pipe holds would
            // block in its write, and waitpid would never return. An interrupted read is repeated;
            // another error ends the loop with what has arrived so far.
            while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
                if (got > 0)
                    output_.append(buffer, static_cast<std::size_t>(got));
            ::close(read_end_);
            read_end_ = -1;
            // The exit status is collected but not judged. A run that printed no matching line
            // shows up as an empty list from best_codes.
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        return output_;
    }

private:
    pid_t pid_ = 0;
    int read_end_ = -1;
    std::string output_;
};

// The EPSG codes projinfo gives the highest confidence, in its order.
std::vector<code_t> best_codes(const std::string& output)
{
    // Matches lines such as "EPSG:27700: 100 %"; multiline lets ^ match at the start of each line,
    // not just of the whole output. Static, so the expression is compiled once.
    static const std::regex line(R"(^EPSG:(\d+): (\d+) %)", std::regex::multiline);
    std::vector<std::pair<code_t, int>> found;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        found.emplace_back(std::stoll((*it)[1]), std::stoi((*it)[2]));
    std::vector<code_t> best;
    // Starts below any percentage. With 27700 at 100 and 4277 at 25 only 27700 is kept; two codes
    // at 100 are both kept, in the order printed. No match gives an empty list.
    int top = -1;
    for (const auto& [code, confidence] : found)
        top = std::max(top, confidence);
    for (const auto& [code, confidence] : found)
        if (confidence == top)
            best.push_back(code);
    return best;
}

// SetUp finds the program before it sets the manager. When the assertion there fails, GoogleTest
// skips the test body, so no test meets the null manager.
class EpsgProjinfoOracle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = find_projinfo();
        // The oracle is part of the test: without it the test fails, never passes quietly.
        ASSERT_FALSE(program.empty()) << "projinfo is not installed (package proj-bin, which tools/install-deps "
                                         "installs): identification cannot be compared with PROJ";
        manager = &epsg_test::generated_dataset_manager();
    }

    // PROJ's best codes of each text, four runs at a time.
    std::vector<std::vector<code_t>> identify_with_proj(const std::vector<std::string>& texts) const
    {
        // The result stays parallel to the texts, because each group is finished in the order it
        // was started. Five texts make a group of four and a group of one. The runs are held by
        // pointer since projinfo_run can be neither copied nor moved.
        std::vector<std::vector<code_t>> result;
        for (std::size_t first = 0; first < texts.size(); first += 4) {
            std::vector<std::unique_ptr<projinfo_run>> runs;
            for (std::size_t i = first; i < std::min(first + 4, texts.size()); ++i)
                runs.push_back(std::make_unique<projinfo_run>(program, texts[i]));
            for (auto& run : runs)
                result.push_back(best_codes(run->finish()));
        }
        return result;
    }

    std::string program;
    epsg_manager* manager = nullptr;
};

TEST_F(EpsgProjinfoOracle, UncodedTextsOfTheIdentificationTests)
{
    // The third and fourth texts differ only in the order of their parameters and must give the
    // same code. Both are named "Unnamed", so the name cannot lead to 32631.
    const struct
    {
        const char* text;
        // 0: PROJ's best code must be ours.
        code_t ours;
    } cases[] = {
        {R"(GEOGCS["OSGB 1936",DATUM["OSGB_1936",SPHEROID["Airy 1830",6377563.396,299.3249646]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])",
         4277},
        {R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
         R"(UNIT["degree",0.0174532925199433]])",
         4326},
        {R"(PROJCS["Unnamed",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
         R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])",
         32631},
        {R"(PROJCS["Unnamed",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],PARAMETER["central_meridian",3],)"
         R"(PARAMETER["latitude_of_origin",0],PARAMETER["false_easting",500000],UNIT["metre",1]])",
         32631},
        {R"(PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB 1936",DATUM["OSGB_1936",SPHEROID["Airy 1830",)"
         R"(6377563.396,299.3249646]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
         R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],)"
         R"(PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],)"
         R"(PARAMETER["false_northing",-100000],UNIT["metre",1]])",
         27700},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases)
        texts.emplace_back(c.text);
    const auto proj = identify_with_proj(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        crs_codes codes;
        manager->identify_text(texts[i], codes);
        // A projected text is judged by its projected code; the geographic code counts only when
        // there is no projected one.
        const code_t found = codes.projected_code != 0 ? codes.projected_code : codes.geographic_code;
        EXPECT_EQ(found, cases[i].ours);
        // Fatal, because front() on an empty list is undefined.
        ASSERT_FALSE(proj[i].empty());
        EXPECT_EQ(proj[i].front(), found);
    }
}

// 200 live projected CRSs on supported methods, evenly spread over the codes.
TEST_F(EpsgProjinfoOracle, StrippedProjectedCrsTexts)
{
    const auto& supported = get_supported_projection_methods();
    std::vector<code_t> all;
    {
        // Column 0 is the CRS and column 1 the method of its conversion; the join drops a CRS
        // without a conversion. The order by code is what makes the even picking below spread over
        // the code range. The block ends the statement before the manager is asked for texts.
        statement rows(*manager, "SELECT c.coord_ref_sys_code, o.coord_op_method_code "
                                 "FROM epsg_coordinatereferencesystem c JOIN epsg_coordoperation o "
                                 "ON o.coord_op_code = c.projection_conv_code "
                                 "WHERE c.coord_ref_sys_kind = 'projected' AND c.deprecated = 0 "
                                 "AND c.coord_ref_sys_code < 32767 ORDER BY c.coord_ref_sys_code");
        while (rows.step())
            if (std::find(supported.begin(), supported.end(), rows.code(1)) != supported.end())
                all.push_back(rows.code(0));
    }
    // With fewer than 200 entries the index below would pick some codes twice.
    ASSERT_GE(all.size(), 200U);
    std::vector<code_t> codes;
    std::vector<std::string> texts;
    std::string messages;
    for (std::size_t i = 0; i < 200; ++i) {
        // With 1000 codes this picks the entries 0, 5, 10 up to 995; the index stays below the
        // size for every i.
        const code_t code = all[i * all.size() / 200];
        wkt_object tree(manager->crs_wkt(code, false, 0, messages));
        // The AUTHORITY nodes carry the codes themselves; left in, they would give the answer
        // away.
        tree.remove_all("AUTHORITY");
        codes.push_back(code);
        texts.push_back(tree.to_string(false));
    }
    const auto proj = identify_with_proj(texts);
    // The two counts never overlap: a text is tied only when PROJ's first code is another one but
    // ours is in its list.
    std::size_t same = 0;
    std::size_t tied = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        crs_codes found;
        manager->identify_text(texts[i], found);
        EXPECT_EQ(found.projected_code, codes[i]);
        if (!proj[i].empty() && proj[i].front() == found.projected_code) {
            ++same;
            continue;
        }
        // PROJ ranks equal candidates by its own order; ours takes the "UTM"
        // name, then the shorter one. Either way the code must be among PROJ's best.
        const bool among = std::find(proj[i].begin(), proj[i].end(), found.projected_code) != proj[i].end();
        EXPECT_TRUE(among) << codes[i] << " \"" << manager->crs_name(codes[i]) << "\": PROJ's best "
                           << (proj[i].empty() ? 0 : proj[i].front()) << ", ours " << found.projected_code;
        tied += among ? 1 : 0;
    }
    std::printf("projinfo --identify agrees on %zu of %zu stripped texts, %zu more among its equal best\n", same,
                texts.size(), tied);
}

} // namespace epsg_projinfo_oracle_test
