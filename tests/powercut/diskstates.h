#pragma once

// The states a power cut can leave a folder in, built from a disk recorder's trace
// (tests/support/diskrecorder.cpp). The model (docs/reliability.md, "Power cuts"), for a cut
// after any operation of the trace, on a journalled Linux file system (ext4):
//
// - a write or truncation of a file followed, before the cut, by a completed fsync or fdatasync
//   of that file is on the disk;
// - a name made, moved or removed (create, link, rename, unlink, mkdir, rmdir) followed, before
//   the cut, by a completed fsync of its folder (both folders for a move) is on the disk;
// - of the other operations, the pending ones: any prefix in their order is on the disk, the last
//   write of the prefix possibly torn at a 512-byte boundary of the file; and each pending
//   operation alone may be lost while all the others are there;
// - the disk writes the sectors of an unsynced range in any order: with every pending operation
//   there, one 512-byte sector of a pending write may hold what it held before the write. In
//   data=ordered mode a file's size grows only with its data, so that applies to the sectors
//   within the file's earlier size (beyond it the tear above stands); in data=writeback mode the
//   new size can be there without the data: a lost sector past the earlier end reads as zeros, and
//   so may all that a pending write added to the file.
//
// Files are inodes, names point at them: data written to a file whose name did not survive is
// unreachable, a surviving name of a file whose data did not is there with what did. SQLite's
// "-shm" index is no part of a state: it is never synced, and SQLite rebuilds it from the WAL
// when it opens the file first.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

namespace kevo::powercut {

struct DiskOp
{
    enum Kind {
        Open,      // fd path; created, truncated, isDir
        TmpFile,   // fd path (its folder)
        Dup,       // fd -> fd2
        Close,     // fd
        Write,     // fd offset data
        FTruncate, // fd size
        Truncate,  // path size
        Rename,    // path -> path2 ("-" for outside the folder)
        Link,      // path -> path2
        LinkFd,    // fd -> path2
        Unlink,    // path
        Mkdir,     // path
        Rmdir,     // path
        Fsync,     // fd (fsync and fdatasync alike)
        SyncRange, // fd: sync_file_range; no promise on a power cut
        Mark,      // path: a moment the recorded program named (kevo_record_mark); no change
    };
    Kind kind = Close;
    int fd = -1;
    int fd2 = -1;
    QString path;
    QString path2;
    qint64 offset = 0; // Write: the offset; truncations: the size
    QByteArray data;
    bool created = false;
    bool truncated = false;
    bool isDir = false;
};

// Reads a trace; paths are made relative to `folder` (the recorded folder; "" is the folder
// itself). Empty with `error` set when the trace cannot be read.
QVector<DiskOp> readTrace(const QString& tracePath, const QString& folder, QString* error);

// One state of the folder: relative path -> content for files, folders as path -> null array
// entries in `folders`.
struct DiskState
{
    QMap<QString, QByteArray> files;
    QStringList folders;
    QByteArray digest() const;
};

// What the trace had made durable at one point, for the checks: the content of every file as of
// its last completed sync (path at the time of the sync -> bytes).
using SyncedContents = QMap<QString, QByteArray>;

struct CutStates
{
    int cut = 0;                 // operations before the cut
    QVector<DiskState> states;   // every state the cut can leave (duplicates possible)
    SyncedContents acknowledged; // each file's content at its last sync before the cut
    QStringList marks;           // the marks before the cut, in order
};

// How the file system keeps a file's data against its size (see above).
enum class DataMode { Ordered, Writeback };

// Calls visit for every cut point 0..ops.size() (every cutStride-th and the last) with the states
// it can leave. At most `tornPerWrite` tearing points are taken of one write (evenly spread over
// its 512-byte boundaries, the first and the last among them), and as many of its sectors lost.
void exploreCuts(const QVector<DiskOp>& ops, int tornPerWrite,
                 const std::function<void(const CutStates&)>& visit, int cutStride = 1,
                 DataMode mode = DataMode::Ordered);

// The content every file under `prefix` had each time it took its name (a create's final content
// or a link's, a rename's): the whole versions of the files replaced in one piece.
QVector<QPair<QString, QByteArray>> namedVersions(const QVector<DiskOp>& ops);

// The folder as the recorded run left it, every operation applied.
DiskState finalState(const QVector<DiskOp>& ops);

// Writes a state into an empty folder.
bool materialise(const DiskState& state, const QString& folder);

} // namespace kevo::powercut
