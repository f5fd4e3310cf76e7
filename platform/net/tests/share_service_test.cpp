#include "platform/net/share_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

TEST(ShareServiceNames, SafeNames)
{
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {{"Harbour_LineData", true}, {"", false},         {"a/b", false},
                 {"..", false},              {"x..y", false},     {"-rf", false},
                 {"Proj", true},             {"Proj 7", true}};
    for (const auto& c : cases)
        EXPECT_EQ(vyk::net::IsSafeShareName(c.name), c.safe) << c.name;
}

TEST(BookkeepingShareService, AnswersLikeAShareTable)
{
    auto service = vyk::net::MakeBookkeepingShareService();
    EXPECT_EQ(service->Backend(), vyk::net::ShareBackend::Bookkeeping);
    EXPECT_EQ(service->Add("Harbour", "/data/Harbour", "Brimlode"), vyk::net::ShareAddResult::Created);
    EXPECT_EQ(service->Add("HARBOUR", "/elsewhere", "other"), vyk::net::ShareAddResult::Exists);
    EXPECT_EQ(service->Add("", "/data", "x"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("a/b", "/data", "x"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("Alpha", "/data/Alpha", ""), vyk::net::ShareAddResult::Created);

    auto found = service->Find("harbour");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "Harbour");
    EXPECT_EQ(found->path, "/data/Harbour");
    EXPECT_EQ(found->comment, "Brimlode");

    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].name, "Alpha");
    EXPECT_EQ(shares[1].name, "Harbour");

    EXPECT_TRUE(service->Remove("HARBOUR"));
    EXPECT_FALSE(service->Remove("Harbour"));
    EXPECT_FALSE(service->Find("Harbour").has_value());
}

TEST(ShareServiceChoice, SetReplacesTheProcessWideService)
{
    auto mine = std::shared_ptr<vyk::net::IShareService>(vyk::net::MakeBookkeepingShareService());
    auto previous = vyk::net::SetShareService(mine);
    EXPECT_EQ(vyk::net::GetShareService(), mine);
    vyk::net::SetShareService(previous);
}

// A stand-in `net` that keeps user shares as files, so the argument vectors
// the Samba backend passes can be checked without Samba.
class FakeNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = stdfs::temp_directory_path() / ("vyk_fake_net_" + std::to_string(::getpid()));
        stdfs::create_directories(root / "shares");
        program = (root / "net").string();
        std::ofstream(program) << "#!/bin/sh\n"
                                  "d=\"" << (root / "shares").string() << "\"\n"
                                  "[ \"$1\" = usershare ] || exit 2\n"
                                  "case \"$2\" in\n"
                                  " info) if [ -n \"$3\" ]; then [ -f \"$d/$3\" ] || exit 255; cat \"$d/$3\";\n"
                                  "       else for f in \"$d\"/*; do [ -f \"$f\" ] && cat \"$f\"; done; true; fi ;;\n"
                                  " add) printf '[%s]\\npath=%s\\ncomment=%s\\nusershare_acl=%s\\n' "
                                  "\"$3\" \"$4\" \"$5\" \"$6\" > \"$d/$3\";\n"
                                  "      printf '%s\\n' \"$@\" > \"$d/../args\" ;;\n"
                                  " delete) [ -f \"$d/$3\" ] || exit 255; rm \"$d/$3\" ;;\n"
                                  " *) exit 2 ;;\n"
                                  "esac\n";
        stdfs::permissions(program, stdfs::perms::owner_all);
    }
    void TearDown() override { stdfs::remove_all(root); }

    stdfs::path root;
    std::string program;
};

TEST_F(FakeNetTest, SambaBackendRunsUsershareWithAnArgumentVector)
{
    EXPECT_TRUE(vyk::net::IsSambaUsershareAvailable(program));
    auto service = vyk::net::MakeSambaShareService(program);
    const std::string folder = "/srv/with space; rm -rf x";
    EXPECT_EQ(service->Add("Proj", folder, "Brimlode"), vyk::net::ShareAddResult::Created);
    EXPECT_EQ(service->Add("Proj", "/srv/other", "Brimlode"), vyk::net::ShareAddResult::Exists);
    EXPECT_EQ(service->Add("../x", "/srv", "Brimlode"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("Rel", "relative/folder", "Brimlode"), vyk::net::ShareAddResult::Failed);

    std::ifstream argsFile(root / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(argsFile, line);)
        args.push_back(line);
    const std::vector<std::string> expected{"usershare", "add", "Proj", folder, "Brimlode", "Everyone:R",
                                            "guest_ok=n"};
    EXPECT_EQ(args, expected);

    auto found = service->Find("Proj");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, folder);
    EXPECT_EQ(found->comment, "Brimlode");

    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].name, "Proj");

    EXPECT_TRUE(service->Remove("Proj"));
    EXPECT_FALSE(service->Remove("Proj"));
    EXPECT_FALSE(service->Find("Proj").has_value());
}

TEST(SambaShareService, MissingProgramIsNotAvailable)
{
    EXPECT_FALSE(vyk::net::IsSambaUsershareAvailable("/nonexistent/vyk-net"));
    auto service = vyk::net::MakeSambaShareService("/nonexistent/vyk-net");
    std::vector<vyk::net::ShareInfo> shares;
    EXPECT_FALSE(service->List(shares));
    EXPECT_EQ(service->Add("Proj", "/srv", "c"), vyk::net::ShareAddResult::Failed);
}

// The real thing, where this computer allows user shares.
TEST(SambaShareService, ShareOfATemporaryFolderWhereUsersharesWork)
{
    // A user share needs a running smbd (it turns "Everyone" into a SID),
    // which neither a developer's machine nor CI starts.
    if (!vyk::net::IsSambaUsershareAvailable())
        GTEST_SKIP() << "`net usershare info` does not answer here (Samba's user shares are not set up)";
    const stdfs::path folder = stdfs::temp_directory_path() / ("vyk_share_" + std::to_string(::getpid()));
    stdfs::create_directories(folder);
    auto service = vyk::net::MakeSambaShareService();
    const std::string name = "vyktest" + std::to_string(::getpid());
    ASSERT_EQ(service->Add(name, folder.string(), "Brimlode tests"), vyk::net::ShareAddResult::Created);
    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    bool listed = false;
    for (const auto& share : shares)
        listed = listed || (share.name == name && share.path == folder.string() && share.comment == "Brimlode tests");
    EXPECT_TRUE(listed);
    EXPECT_TRUE(service->Remove(name));
    stdfs::remove_all(folder);
}

TEST(UsershareFolder, ReadsDefinitionFiles)
{
    const stdfs::path folder = stdfs::temp_directory_path() / ("vyk_usershares_" + std::to_string(::getpid()));
    stdfs::create_directories(folder);
    std::ofstream(folder / "projects") << "#VERSION 2\npath=/srv/projects\ncomment=c\nsharename=Projects\n";
    std::ofstream(folder / "broken") << "comment=no path\n";
    std::vector<vyk::net::ShareInfo> shares;
    EXPECT_TRUE(vyk::net::ReadUsershareFolder(folder.string(), shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].name, "Projects");
    EXPECT_EQ(shares[0].path, "/srv/projects");
    EXPECT_FALSE(vyk::net::ReadUsershareFolder((folder / "missing").string(), shares));
    stdfs::remove_all(folder);
}

} // namespace
