// epsg_from_projdb --proj-db PATH --out FILE [--keep-scripts]
// Makes the EPSG dataset file from PROJ's proj.db.
#include "geo2/epsg/projdb_import.h"

#include <cstring>
#include <iostream>
#include <string>

// Reads the options in one pass, hands both paths to the importer and reports the outcome as exit
// code 0, 1 for a failed import or 2 for a bad command line.
int main(int argc, char** argv)
{
    std::string proj_db;
    std::string out;
    bool keep_scripts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // As the last argument, without a value, this fails the bound check and ends in the usage
        // error.
        if (arg == "--proj-db" && i + 1 < argc) {
            proj_db = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--keep-scripts") {
            keep_scripts = true;
        } else {
            std::cerr << "usage: epsg_from_projdb --proj-db PATH --out FILE [--keep-scripts]\n";
            return 2;
        }
    }
    // Catches an option left out as well as one given an empty value.
    if (proj_db.empty() || out.empty()) {
        std::cerr << "usage: epsg_from_projdb --proj-db PATH --out FILE [--keep-scripts]\n";
        return 2;
    }
    std::string message;
    if (!Vyk::geo2::epsg_db::generate_dataset_from_projdb(proj_db, out, keep_scripts, message)) {
        std::cerr << "epsg_from_projdb: " << message << "\n";
        return 1;
    }
    return 0;
}
