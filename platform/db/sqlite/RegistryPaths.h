#pragma once
// How the embedded registry (master's dpx_databases) names the file of a database. A file
// inside the program folder (the data folder's parent) is kept relative to the data folder, so
// that a copy of the program folder opens the copies in its own data folder; a file elsewhere
// keeps its absolute path. Registries written with absolute paths only still resolve.
#include <QString>

struct sqlite3;

namespace sqlitedb {

// The text the registry keeps for file, for a registry in dataFolder.
QString RegistryPath(const QString& dataFolder, const QString& file);
// The file the registry's text stored names, for a registry in dataFolder: an absolute text as
// it is, a relative one under dataFolder.
QString RegistryFile(const QString& dataFolder, const QString& stored);
// Rewrites the absolute paths of the registry on db (the master file of dataFolder) that lie
// inside the program folder into relative ones, so that a later copy of the folder works on its
// own files. Best effort: a registry that cannot be written now is left as it is.
void RelativizeRegistry(sqlite3* db, const QString& dataFolder);

} // namespace sqlitedb
