// Savers of every kind of file the programs keep, killed at random instants:
// the file always loads, old or new, and the temporary files of the killed
// saves do not pile up. VYK_SAVER_KILLS sets the kills per kind (by hand:
// 200; the suite keeps a few).
#include "display_manager/set_storage.h"
#include "display_manager/tests/dm_test_support.h"
#include "settings/project_metadata.h"
#include "settings/xml_settings.h"

#include "core/unicode.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

namespace {

struct FileKind {
    const char* name;
    const char* fileName; // in its own folder
    // Saves version 0 or 1; false when it could not.
    std::function<bool(const CString& folder, int version)> save;
    // True when the file loads whole as version 0 or 1.
    std::function<bool(const CString& folder)> loadsWhole;
};

// Long enough that a kill often falls into the middle of a write.
CString Filler(int version)
{
    return CString(std::string(30000 + version, static_cast<char>('a' + version)).c_str());
}

dm::CSet SetVersion(int version)
{
    dm::CSet set("Harbour", "Template", true);
    set.SetDescription(Filler(version));
    for (int i = 0; i < 20; ++i)
        set.AddOrUpdateDisplay(dm::CDisplay(12, CString("Display ") + std::to_string(i).c_str(), true, true));
    return set;
}

bool SaveXml(const CString& folder, int version, bool utf16)
{
    CXMLSettings settings;
    settings.WriteText("S", "v", Filler(version));
    const CString path = folder + "\\settings.xml";
    return utf16 ? settings.SaveFormatted(path, true) : settings.Save(path);
}

bool XmlLoadsWhole(const CString& folder)
{
    CXMLSettings settings;
    CString text;
    return settings.Load(folder + "\\settings.xml") && settings.ReadText("S", "v", text) &&
           (text == Filler(0) || text == Filler(1));
}

std::u16string MetadataPath(const CString& folder)
{
    return Utf8ToUtf16(win::ToSystemPath((folder + "\\" + ProjectMetadata::FileName).View()));
}

const FileKind kKinds[] = {
    {"display set", "Harbour/Settings.Displays.Harbour.xml",
     [](const CString& folder, int version) { return SetVersion(version).Save(folder, true); },
     [](const CString& folder) {
         dm::CSet set;
         return set.Load(folder + "\\Harbour") && set.GetDisplays().size() == 20 &&
                (set.GetDescription() == Filler(0) || set.GetDescription() == Filler(1));
     }},
    {"active set", "Active Project Display Remote.xml",
     [](const CString& folder, int version) {
         dm::CSet set(version == 0 ? "First" : "Second", "Template", true);
         set.SetDescription(Filler(version));
         return CActiveSetFile(folder, true).Write(set, false);
     },
     [](const CString& folder) {
         CString name;
         return CActiveSetFile(folder, true).ReadActiveSet(name) && (name == "First" || name == "Second");
     }},
    {"settings XML", "settings.xml", [](const CString& folder, int version) { return SaveXml(folder, version, false); },
     XmlLoadsWhole},
    {"UTF-16 settings", "settings.xml",
     [](const CString& folder, int version) { return SaveXml(folder, version, true); }, XmlLoadsWhole},
    {"metadata", ProjectMetadata::FileName,
     [](const CString& folder, int version) {
         ProjectMetadata metadata(MetadataPath(folder));
         metadata.SetUser(version == 0 ? "first" : "second");
         metadata.SetDescription(Filler(version).GetString());
         return metadata.Save();
     },
     [](const CString& folder) {
         const auto user = ProjectMetadata(MetadataPath(folder)).GetUser();
         return user == "first" || user == "second";
     }},
};

// A child saving the two versions in turn until it is killed; true once it
// has been killed after at least one save.
bool SaveUntilKilled(const FileKind& kind, const CString& folder, std::chrono::microseconds delay)
{
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        for (int n = 0;; ++n) {
            if (!kind.save(folder, n % 2))
                ::_exit(3);
            if (n == 0 && ::write(fds[1], "s", 1) != 1)
                ::_exit(4);
        }
    }
    ::close(fds[1]);
    pollfd entry{fds[0], POLLIN, 0};
    char byte = 0;
    const bool saved = child > 0 && ::poll(&entry, 1, 60000) == 1 && ::read(fds[0], &byte, 1) == 1;
    ::close(fds[0]);
    if (child <= 0)
        return false;
    if (saved)
        std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && saved && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int KillsPerKind()
{
    const char* text = std::getenv("VYK_SAVER_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 0;
    return kills > 0 ? kills : 12;
}

class SaverKillTest : public dm_testing::TempFolderTest
{
};

TEST_F(SaverKillTest, EveryKindOfFileLoadsWholeAndTemporaryFilesStayBounded)
{
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> microseconds(0, 20000);
    const int kills = KillsPerKind();
    for (const FileKind& kind : kKinds) {
        const CString folder = Path(kind.name);
        const std::filesystem::path system = Sys(kind.name);
        std::filesystem::create_directories(system);
        ASSERT_TRUE(kind.save(folder, 0)) << kind.name;
        int unloadable = 0;
        for (int trial = 0; trial < kills; ++trial) {
            ASSERT_TRUE(SaveUntilKilled(kind, folder, std::chrono::microseconds(microseconds(random)))) << kind.name;
            unloadable += !kind.loadsWhole(folder);
        }
        // Everything beside the file itself: temporary files of killed saves.
        int others = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(system))
            others += entry.is_regular_file() && entry.path() != system / kind.fileName;
        std::cout << kind.name << ": " << kills << " kills, " << unloadable << " unloadable, " << others
                  << " other files left\n";
        EXPECT_EQ(unloadable, 0) << kind.name << ", seed " << seed;
        // The last kill may leave its own; every save before removed the earlier ones.
        EXPECT_LE(others, 1) << kind.name << ", seed " << seed;
    }
}

} // namespace
