#pragma once
// Makes the EPSG dataset file (data model v10) from the EPSG rows of PROJ's
// proj.db, which Debian's proj-data ships. proj.db is only read, with SQLite.
#include <string>

namespace Vyk::geo2::epsg_db {

// Writes the table script and the data script beside the output, rebuilds the
// output from them (all or nothing: an existing file is replaced only by a
// whole new one) and checks each table's row count against what was written.
// The scripts are removed afterwards unless keep_scripts is set. False, with
// the reason in message, when anything fails; message is empty on success.
bool generate_dataset_from_projdb(const std::string& proj_db, const std::string& output, bool keep_scripts,
                                  std::string& message);

// Writes only the data script of proj_db to path; false with the reason in
// message when proj.db cannot be read or the file written.
bool write_projdb_data_script(const std::string& proj_db, const std::string& path, std::string& message);

// The data script's file name for an output path ("<output>.data.sql"); the
// table script is "<output>.tables.sql".
std::string data_script_path(const std::string& output);
std::string table_script_path(const std::string& output);

} // namespace Vyk::geo2::epsg_db
