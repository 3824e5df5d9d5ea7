#pragma once
// The file layer the embedded engine opens its databases with: SQLite's own file layer, except
// that the frames a commit appends to a database's write-ahead log reach the file in one write
// instead of two writes per page (its header, then the page). The frames are gathered in memory
// only until the commit's last frame, which SQLite marks in the frame's header; that frame's
// write sends them all, and a failure is that write's failure, before SQLite makes the commit
// visible. Every other use of the log (a read, a write elsewhere in it, its size, a sync, a
// truncation, closing it) first sends what is gathered, so the log reads as if written frame
// by frame. Databases and their other files are SQLite's own files, untouched.

namespace sqlitedb {

// The registered name of the file layer, for sqlite3_open_v2.
const char* LogFilesName();

} // namespace sqlitedb
