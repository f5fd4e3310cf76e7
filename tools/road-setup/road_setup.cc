// road-setup: prepares a folder for the main road as the demo runs it (the
// same set-up as the end-to-end test) and prints "port <n>" and
// "project <name>".
// Usage: road-setup <folder> <display stand-in program> [--stored-set <name>]
// (--stored-set adds a second display set of that name).
#include "platform/mfc/cexception.h"
#include "tools/road_setup.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    const bool storedSet = argc == 5 && std::string(argv[3]) == "--stored-set";
    if (argc != 3 && !storedSet) {
        std::fprintf(stderr, "usage: road-setup <folder> <display stand-in program> [--stored-set <name>]\n");
        return 2;
    }
    try {
        const road_setup::sRoad road = road_setup::SetUpRoad(argv[1], argv[2]);
        if (road.port == 0 || road.projectName.empty()) {
            std::fprintf(stderr, "road-setup: %s\n", road.port == 0 ? "no free port pair" : "the project does not load");
            return 1;
        }
        if (storedSet && !road_setup::WriteStoredDisplaySet(road, argv[4])) {
            std::fprintf(stderr, "road-setup: the set '%s' could not be stored\n", argv[4]);
            return 1;
        }
        std::printf("port %d\nproject %s\n", road.port, road.projectName.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "road-setup: %s\n", e.what());
        return 1;
    } catch (CException* e) {
        e->Delete();
        std::fprintf(stderr, "road-setup: the project file could not be written\n");
        return 1;
    }
}
