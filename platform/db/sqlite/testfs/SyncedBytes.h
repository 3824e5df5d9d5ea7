#pragma once
// For tests of what a power cut leaves behind (test programs only): while recording, the file
// layer (LogFiles.h) tells this recorder, through the test file watch (TestFiles.h), every write,
// cut and sync of the database and log files it opens, and the recorder keeps an image of each
// file as the disk holds it. A write or cut reaches the image with the next sync of its file
// that succeeds; one that a failed sync was to carry never does, as on a disk whose system
// dropped the pages it could not write and reports the next sync a success. The images are files of the same names in a folder of the test's, brought up to date
// at every sync, so that another process recording into the same folder goes on from them.
// A file first met while recording starts as it is then, its earlier writes taken as synced. The
// removal of a file is not recorded: a power cut may undo it where its folder was not synced.
#include <string>

namespace sqlitedb {

namespace testfs {

// Starts recording into folder (which exists), or stops for an empty name.
void RecordSyncedBytes(const std::string& folder);
bool RecordingSyncedBytes();

// The file layer's steps, told before the write or cut reaches the file.
void SyncedBytesWrite(const std::string& path, const void* buf, int amt, long long off);
void SyncedBytesCut(const std::string& path, long long size);
void SyncedBytesSync(const std::string& path, bool synced);

} // namespace testfs

using testfs::RecordSyncedBytes;

} // namespace sqlitedb
