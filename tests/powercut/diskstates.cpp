/*
 * Works out from a recorded trace of file operations what a disk may hold if the power fails
 * partway through. readTrace parses the trace, and resolve binds descriptors and paths to inode
 * numbers before anything is replayed. exploreCuts stops the run at chosen points, applies what a
 * sync had already made durable and varies what was still pending: a prefix, one operation
 * missing, a write torn or a sector lost. stateOf reduces each replayed Model to a DiskState,
 * which reaches the caller through visit and can be written out by materialise. namedVersions and
 * finalState replay the same trace with nothing lost.
 */
#include "diskstates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <malloc.h>

namespace kevo::powercut {

namespace {

// With the folder "/a/b", "/a/b/c" becomes "c", the folder itself becomes the empty string, and
// "/a/bc" becomes "-", the mark for anything outside. The slash in the prefix test is what keeps
// "/a/bc" out, so the folder must come without a trailing slash.
QString relativeTo(const QString& folder, const QString& path)
{
    if (path == QLatin1String("-"))
        return path;
    if (path == folder)
        return QString();
    if (path.startsWith(folder + QLatin1Char('/')))
        return path.mid(folder.size() + 1);
    return QStringLiteral("-");
}

// "x/y" gives "x" and "y" gives the empty string, the same key relativeTo gives the recorded
// folder itself. Syncs of the top folder and the names directly in it therefore meet under one
// key.
QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The trace with every descriptor and name resolved to the file it meant in the recorded run.
struct Resolved
{
    int inode = -1;      // data ops, syncs, creations: the file
    QStringList folders; // name ops: the folders whose sync makes them durable
    // A data operation waits for a sync of its inode, a name operation for syncs of its folders.
    // One open can be both, when it creates and truncates.
    bool dataOp = false;
    bool nameOp = false;
    bool sync = false;
    bool syncOfFolder = false;
    QString syncedFolder;
};

// resolved[i] belongs to ops[i], and isDirInode is indexed by inode number. A Model's data must be
// resized to inodeCount before apply runs on it, since inodes index it directly.
struct History
{
    QVector<Resolved> resolved;
    QVector<bool> isDirInode;
    int inodeCount = 0;
};

// One forward pass that follows names and descriptors as the recorded run saw them. The binding
// has to be fixed here: in an explored state a rename or creation may be missing, and a later
// write must still reach the file it reached in the run, not whatever holds that path now.
History resolve(const QVector<DiskOp>& ops)
{
    History h;
    QHash<QString, int> names;
    QHash<int, int> fds;
    QHash<int, QString> dirPathOf;
    h.resolved.resize(ops.size());
    auto newInode = [&](bool dir) {
        h.isDirInode.append(dir);
        return h.inodeCount++;
    };
    // The recorded folder must be the first inode made, because the next line files its path under
    // number 0.
    names.insert(QString(), newInode(true));
    dirPathOf.insert(0, QString());
    for (int i = 0; i < ops.size(); ++i) {
        const DiskOp& op = ops[i];
        Resolved& r = h.resolved[i];
        switch (op.kind) {
        case DiskOp::Open: {
            int inode = names.value(op.path, -1);
            // A creation gets a fresh inode even if the path was known before, so the old file's
            // data stays apart. A path opened without being created and not yet seen gets an inode
            // too, but nameOp stays false and this open adds no name to a Model.
            if (op.created || inode < 0) {
                inode = newInode(op.isDir);
                names.insert(op.path, inode);
                r.nameOp = op.created;
                r.folders = {parentOf(op.path)};
            }
            if (op.isDir)
                dirPathOf.insert(inode, op.path);
            fds.insert(op.fd, inode);
            r.inode = inode;
            // Truncating on open changes contents, so it can be lost like a write until the file
            // is synced.
            r.dataOp = op.truncated;
            break;
        }
        case DiskOp::TmpFile:
            r.inode = newInode(false);
            fds.insert(op.fd, r.inode);
            break;
        case DiskOp::Dup:
            // Both descriptors lead to one inode, so a sync through either covers writes made
            // through the other.
            fds.insert(op.fd2, fds.value(op.fd, -1));
            break;
        case DiskOp::Close:
            // The system hands closed numbers out again. Forgetting them here keeps a later
            // operation from landing on the earlier file.
            fds.remove(op.fd);
            break;
        case DiskOp::Write:
        case DiskOp::FTruncate:
            // An unknown descriptor gives -1. The operation then counts as no data operation and
            // is left out of every replay.
            r.inode = fds.value(op.fd, -1);
            r.dataOp = r.inode >= 0;
            break;
        case DiskOp::Truncate:
            r.inode = names.value(op.path, -1);
            r.dataOp = r.inode >= 0;
            break;
        case DiskOp::Rename:
            r.nameOp = true;
            // The "-" test is needed because parentOf("-") is the empty string: without it a move
            // from outside would seem to wait for a sync of the top folder.
            if (op.path != QLatin1String("-"))
                r.folders << parentOf(op.path);
            // A rename within one folder lists it once and one sync settles it. Between two
            // folders both are listed, and exploreCuts waits for the later sync.
            if (op.path2 != QLatin1String("-") && !r.folders.contains(parentOf(op.path2)))
                r.folders << parentOf(op.path2);
            if (op.path != QLatin1String("-") && op.path2 != QLatin1String("-"))
                names.insert(op.path2, names.value(op.path, -1));
            else if (op.path2 != QLatin1String("-"))
                names.insert(op.path2, newInode(false)); // moved in from outside: not modelled
            names.remove(op.path);
            break;
        case DiskOp::Link:
            r.nameOp = true;
            r.folders = {parentOf(op.path2)};
            names.insert(op.path2, names.value(op.path, newInode(false)));
            break;
        case DiskOp::LinkFd:
            r.nameOp = true;
            r.folders = {parentOf(op.path2)};
            r.inode = fds.value(op.fd, -1);
            names.insert(op.path2, r.inode);
            break;
        case DiskOp::Unlink:
        case DiskOp::Rmdir:
            r.nameOp = true;
            r.folders = {parentOf(op.path)};
            names.remove(op.path);
            break;
        case DiskOp::Mkdir: {
            r.nameOp = true;
            r.folders = {parentOf(op.path)};
            const int inode = newInode(true);
            names.insert(op.path, inode);
            dirPathOf.insert(inode, op.path);
            break;
        }
        case DiskOp::Fsync:
            r.inode = fds.value(op.fd, -1);
            r.sync = r.inode >= 0;
            // A sync of a folder makes names in it durable, a sync of a file only its data. The
            // flag tells exploreCuts which of the two to count.
            if (r.sync && h.isDirInode[r.inode]) {
                r.syncOfFolder = true;
                r.syncedFolder = dirPathOf.value(r.inode);
            }
            break;
        // A range sync sets no flag here, so it makes nothing durable and the writes before it
        // stay pending.
        case DiskOp::SyncRange:
        case DiskOp::Mark:
            break;
        }
    }
    return h;
}

// The file system of one state while operations are applied to it.
struct Model
{
    // Contents by inode number, whether or not a name leads to them. A file written before it is
    // linked, or still written after its unlink, keeps its bytes here.
    QVector<QByteArray> data;
    QMap<QString, int> names;
    // The empty string stands for the recorded folder and is there from the start.
    QSet<QString> folders{QString()};

    void write(int inode, qint64 offset, const char* bytes, qint64 size)
    {
        QByteArray& d = data[inode];
        if (d.size() < offset)
            d.append(QByteArray(offset - d.size(), '\0')); // a hole reads as zeros
        // Overwrites what is there, appends the rest (appends grow the array geometrically).
        const qint64 overlap = std::min<qint64>(size, d.size() - offset);
        // The fill above guarantees offset <= size, so overlap is never negative. Writing 10 bytes
        // at offset 4 of a 6-byte file overwrites 2 and appends 8.
        std::copy(bytes, bytes + overlap, d.begin() + offset);
        if (overlap < size)
            d.append(bytes + overlap, size - overlap);
    }
};

// A sector of a write the disk did not keep: the bytes [from, to) of the file.
struct LostSector
{
    qint64 from = 0;
    qint64 to = 0;
};

// Applies one operation. keep = -1 writes the whole data, a value from 0 up only that many first
// bytes, and lost takes precedence over keep. Operations whose source is absent from this state,
// because its creation was dropped, change nothing.
void apply(Model& m, const DiskOp& op, const Resolved& r, qint64 keep = -1, const LostSector* lost = nullptr)
{
    if (lost && op.kind == DiskOp::Write && r.inode >= 0) {
        // What the sector held before: the old bytes within the file, zeros past its end.
        QByteArray& d = m.data[r.inode];
        // The old bytes must be taken before the write. For a 600-byte file and a 512-byte write
        // at 512 that loses [512, 1024), this holds 88 bytes: they come back, 424 zeros follow,
        // and the size still grows to 1024.
        const QByteArray before = d.mid(lost->from, lost->to - lost->from);
        m.write(r.inode, op.offset, op.data.constData(), op.data.size());
        for (qint64 k = lost->from; k < lost->to && k < d.size(); ++k)
            d[k] = k - lost->from < before.size() ? before[k - lost->from] : '\0';
        return;
    }
    switch (op.kind) {
    case DiskOp::Open:
        if (op.created && r.nameOp && !op.isDir)
            m.names.insert(op.path, r.inode);
        if (op.truncated && r.inode >= 0)
            m.data[r.inode].clear();
        break;
    case DiskOp::Write:
        if (r.inode >= 0)
            m.write(r.inode, op.offset, op.data.constData(), keep >= 0 ? keep : op.data.size());
        break;
    case DiskOp::FTruncate:
    case DiskOp::Truncate:
        // Growing fills with zeros, as a file extended by truncation reads.
        if (r.inode >= 0)
            m.data[r.inode].resize(op.offset, '\0');
        break;
    case DiskOp::Rename:
        if (op.path != QLatin1String("-") && op.path2 != QLatin1String("-")) {
            // Folders and files are kept apart, so the source is looked up in both. A file moved
            // onto an existing name replaces it, and if the source is missing the target keeps its
            // old contents.
            if (m.folders.contains(op.path)) {
                m.folders.remove(op.path);
                m.folders.insert(op.path2);
            } else if (m.names.contains(op.path)) {
                m.names.insert(op.path2, m.names.take(op.path));
            }
        } else if (op.path != QLatin1String("-")) {
            m.names.remove(op.path);
        }
        break;
    case DiskOp::Link:
        if (m.names.contains(op.path))
            m.names.insert(op.path2, m.names.value(op.path));
        break;
    case DiskOp::LinkFd:
        if (r.inode >= 0)
            m.names.insert(op.path2, r.inode);
        break;
    case DiskOp::Unlink:
        // Only the name goes. The data stays under its inode for other links and open descriptors.
        m.names.remove(op.path);
        break;
    case DiskOp::Mkdir:
        m.folders.insert(op.path);
        break;
    case DiskOp::Rmdir:
        m.folders.remove(op.path);
        break;
    default:
        break;
    }
}

// Keeps what can be reached by path. "a/b/c" needs both "a" and "a/b", so a file whose folder's
// creation was lost disappears with it. Names ending in "-shm" are left out and so affect neither
// digest nor materialise.
DiskState stateOf(const Model& m)
{
    DiskState s;
    auto reachable = [&](const QString& path) {
        for (QString p = parentOf(path); !p.isEmpty(); p = parentOf(p)) {
            if (!m.folders.contains(p))
                return false;
        }
        return true;
    };
    for (auto it = m.names.cbegin(); it != m.names.cend(); ++it) {
        if (reachable(it.key()) && !it.key().endsWith(QLatin1String("-shm")))
            s.files.insert(it.key(), m.data[it.value()]);
    }
    for (const QString& f : m.folders) {
        if (!f.isEmpty() && reachable(f))
            s.folders << f;
    }
    // A QSet has no fixed order, while digest depends on the order of the folders. Without the
    // sort, equal states could get different digests.
    s.folders.sort();
    return s;
}

} // namespace

QByteArray DiskState::digest() const
{
    // Two 64-bit hashes with different seeds: fast, and a clash would only merge two states.
    quint64 a = 1, b = 2;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        a = qHash(it.key(), a) ^ qHash(it.value(), a * 31 + 7);
        b = qHash(it.key(), b + 11) ^ qHash(it.value(), b * 131 + 3);
    }
    for (const QString& f : folders) {
        a = qHash(f, a ^ 0x5555);
        b = qHash(f, b ^ 0xaaaa);
    }
    // The 16 raw bytes of both hashes, meant for comparing states within a run, not for storing.
    QByteArray d;
    d.append(reinterpret_cast<const char*>(&a), sizeof a).append(reinterpret_cast<const char*>(&b), sizeof b);
    return d;
}

// A record is a line of tab-separated fields. On failure the result is empty and error is set; on
// success error is left untouched, so an empty trace can be told from a broken one only if the
// caller clears it first.
QVector<DiskOp> readTrace(const QString& tracePath, const QString& folder, QString* error)
{
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    QVector<DiskOp> ops;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) {
            *error = QStringLiteral("a record without its line end at byte %1").arg(at);
            return {};
        }
        const QList<QByteArray> f = bytes.mid(at, end - at).split('\t');
        at = end + 1;
        const QByteArray& name = f[0];
        DiskOp op;
        op.kind = DiskOp::Close;
        auto path = [&](int i) { return relativeTo(folder, QString::fromUtf8(f.value(i))); };
        if (name == "open") {
            op.kind = DiskOp::Open;
            op.fd = f[1].toInt();
            op.path = path(2);
            op.created = f[3] == "1";
            op.truncated = f[4] == "1";
            op.isDir = f[5] == "1";
        } else if (name == "tmpfile") {
            op.kind = DiskOp::TmpFile;
            op.fd = f[1].toInt();
            op.path = path(2);
        } else if (name == "dup") {
            op.kind = DiskOp::Dup;
            op.fd = f[1].toInt();
            op.fd2 = f[2].toInt();
        } else if (name == "close") {
            op.kind = DiskOp::Close;
            op.fd = f[1].toInt();
        } else if (name == "write") {
            op.kind = DiskOp::Write;
            op.fd = f[1].toInt();
            op.offset = f[2].toLongLong();
            const qsizetype size = f[3].toLongLong();
            // The written bytes follow the line end raw and may hold tabs and line ends of their
            // own. They are taken by length and skipped, and the next record starts right behind
            // them.
            op.data = bytes.mid(at, size);
            at += size;
        } else if (name == "ftruncate") {
            op.kind = DiskOp::FTruncate;
            op.fd = f[1].toInt();
            op.offset = f[2].toLongLong();
        } else if (name == "truncate") {
            op.kind = DiskOp::Truncate;
            op.path = path(1);
            op.offset = f[2].toLongLong();
        } else if (name == "rename" || name == "link") {
            op.kind = name == "rename" ? DiskOp::Rename : DiskOp::Link;
            op.path = path(1);
            op.path2 = path(2);
        } else if (name == "linkfd") {
            op.kind = DiskOp::LinkFd;
            op.fd = f[1].toInt();
            op.path2 = path(2);
        } else if (name == "unlink" || name == "mkdir" || name == "rmdir") {
            op.kind = name == "unlink" ? DiskOp::Unlink : name == "mkdir" ? DiskOp::Mkdir : DiskOp::Rmdir;
            op.path = path(1);
        } else if (name == "fsync" || name == "fdatasync") {
            op.kind = DiskOp::Fsync;
            op.fd = f[1].toInt();
        } else if (name == "syncrange") {
            op.kind = DiskOp::SyncRange;
            op.fd = f[1].toInt();
        } else if (name == "mark") {
            op.kind = DiskOp::Mark;
            // A mark's text may contain tabs, so the split fields are joined again. It is a label
            // and does not go through relativeTo.
            op.path = QString::fromUtf8(f.mid(1).join('\t'));
        } else {
            *error = QStringLiteral("unknown record %1").arg(QString::fromLatin1(name));
            return {};
        }
        ops.append(op);
    }
    return ops;
}

namespace {

// The 512-byte sectors a write touches, as byte ranges of the file, at most `count` of them
// (evenly spread, the first and the last among them).
QVector<LostSector> sectorsOf(const DiskOp& write, int count)
{
    QVector<LostSector> all;
    const qint64 end = write.offset + write.data.size();
    // Rounds down to the sector holding the first byte, then clips to the write: 1000 bytes at
    // offset 100 give [100, 512), [512, 1024) and [1024, 1100).
    for (qint64 s = write.offset / 512 * 512; s < end; s += 512)
        all.append({std::max(s, write.offset), std::min(s + 512, end)});
    if (all.size() <= count)
        return all;
    QVector<LostSector> spread;
    // Nine sectors with count 3 give indexes 0, 4 and 8. The std::max avoids a division by zero
    // for count 1, which takes just the first.
    for (int k = 0; k < count; ++k)
        spread.append(all[int(qint64(k) * (all.size() - 1) / std::max(1, count - 1))]);
    return spread;
}

} // namespace

void exploreCuts(const QVector<DiskOp>& ops, int tornPerWrite,
                 const std::function<void(const CutStates&)>& visit, int cutStride, DataMode mode)
{
    // Every state copies the files its pending operations change (the register's log is a few
    // hundred kilobytes): kept on the heap instead of fresh pages for each, that costs a third.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    // Both settings hold for the whole process and stay in force after the return.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    const History h = resolve(ops);
    const int n = int(ops.size());
    constexpr int never = std::numeric_limits<int>::max();

    // The first sync after each operation that makes it durable.
    QVector<int> coveredAt(n, never);
    {
        QHash<int, int> nextFileSync;       // inode -> index
        QHash<QString, int> nextFolderSync; // folder -> index
        // Walking backwards, the two tables hold the nearest sync after i. A write at 3 synced at
        // 5 gets 5: with cut 5 the sync has not run and the write is pending, with cut 6 it is
        // durable.
        for (int i = n - 1; i >= 0; --i) {
            const Resolved& r = h.resolved[i];
            if (r.dataOp)
                coveredAt[i] = nextFileSync.value(r.inode, never);
            if (r.nameOp) {
                int at = 0;
                // The latest of the folder syncs counts, and one folder never synced makes the
                // whole operation never durable.
                for (const QString& folder : r.folders)
                    at = std::max(at, nextFolderSync.value(folder, never));
                coveredAt[i] = r.dataOp ? std::max(coveredAt[i], at) : at;
            }
            if (r.sync) {
                if (r.syncOfFolder)
                    nextFolderSync.insert(r.syncedFolder, i);
                else
                    nextFileSync.insert(r.inode, i);
            }
        }
    }

    // The recorded run replayed whole, for what each sync acknowledged.
    Model truth;
    truth.data.resize(h.inodeCount);
    SyncedContents acknowledged;
    Model base;
    base.data.resize(h.inodeCount);
    int basePos = 0;

    QStringList marks;
    // cut is the number of operations that ran before the power failed, so cut 0 is the untouched
    // start and cut n the complete run.
    for (int cut = 0; cut <= n; ++cut) {
        if (cut > 0) {
            const int i = cut - 1;
            if (ops[i].kind == DiskOp::Mark)
                marks.append(ops[i].path);
            apply(truth, ops[i], h.resolved[i]);
            const Resolved& r = h.resolved[i];
            if (r.sync && !r.syncOfFolder) {
                // A synced inode is recorded under each name it has at that moment. A file without
                // a name adds nothing, even if it is linked later, until it is synced again.
                for (auto it = truth.names.cbegin(); it != truth.names.cend(); ++it) {
                    if (it.value() == r.inode)
                        acknowledged.insert(it.key(), truth.data[r.inode]);
                }
            }
        }
        // The skip comes after truth, marks and acknowledged are updated, so skipped cuts still
        // count for later ones. With stride 10 and 25 operations the cuts 0, 10, 20 and 25 are
        // visited. The stride must not be 0.
        if (cut % cutStride != 0 && cut != n)
            continue;
        QVector<int> pending;
        for (int i = 0; i < cut; ++i) {
            if ((h.resolved[i].dataOp || h.resolved[i].nameOp) && coveredAt[i] >= cut)
                pending.append(i);
        }
        // Everything before the first pending operation is on the disk in every state of this cut
        // and of every later one: it is applied once.
        const int firstPending = pending.isEmpty() ? cut : pending.first();
        // basePos only moves forward: an operation durable at one cut is durable at every later
        // one, so the first pending index never falls back.
        for (; basePos < firstPending; ++basePos)
            apply(base, ops[basePos], h.resolved[basePos]);
        CutStates result;
        result.cut = cut;
        result.acknowledged = acknowledged;
        result.marks = marks;
        // Applies the durable operations and the chosen pending ones; `torn` keeps only the
        // first `keep` bytes of that write, or loses the sector `lost` of it.
        auto build = [&](int prefix, int dropped, int torn, qint64 keep, const LostSector* lost = nullptr) {
            Model m = base;
            // p numbers the pending operations met so far. prefix and dropped are counted in that
            // numbering, while torn is an index into ops.
            int p = 0;
            for (int i = firstPending; i < cut; ++i) {
                const Resolved& r = h.resolved[i];
                if (!r.dataOp && !r.nameOp)
                    continue;
                // Durable operations behind the first pending one are applied in every state, at
                // their original place in the order, so they still overwrite what came before
                // them.
                if (coveredAt[i] >= cut) {
                    const int index = p++;
                    if (index >= prefix || index == dropped)
                        continue;
                }
                if (i == torn && lost)
                    apply(m, ops[i], r, -1, lost);
                else
                    apply(m, ops[i], r, i == torn ? keep : -1);
            }
            result.states.append(stateOf(m));
        };
        // The size the file had before write i, in the replay that has every pending operation.
        auto sizeBefore = [&](int i) {
            Model m = base;
            for (int j = firstPending; j < i; ++j) {
                if (h.resolved[j].dataOp || h.resolved[j].nameOp)
                    apply(m, ops[j], h.resolved[j]);
            }
            const int inode = h.resolved[i].inode;
            return inode >= 0 ? qint64(m.data[inode].size()) : qint64(0);
        };
        const int count = int(pending.size());
        // The pending operations reach the disk in order up to prefix. Prefix 0 is the state with
        // none of them, so each visited cut yields at least one state.
        for (int prefix = 0; prefix <= count; ++prefix) {
            build(prefix, -1, -1, -1);
            if (prefix == 0)
                continue;
            const DiskOp& last = ops[pending[prefix - 1]];
            if (last.kind != DiskOp::Write)
                continue;
            QVector<qint64> cuts;
            // Tears fall on 512-byte boundaries of the file, not of the write: 1000 bytes at
            // offset 100 can be kept up to 412 or 924 bytes. A write inside one sector has no
            // tear.
            for (qint64 b = (last.offset / 512 + 1) * 512; b < last.offset + last.data.size(); b += 512)
                cuts.append(b - last.offset);
            if (cuts.size() > tornPerWrite) {
                QVector<qint64> spread;
                for (int k = 0; k < tornPerWrite; ++k)
                    spread.append(cuts[int(qint64(k) * (cuts.size() - 1) / std::max(1, tornPerWrite - 1))]);
                cuts = spread;
            }
            for (const qint64 keep : cuts)
                build(prefix, -1, pending[prefix - 1], keep);
        }
        // One pending operation is missing though later ones arrived, as when the disk reorders.
        // The last is not dropped here, since prefix count - 1 already gave that state: three
        // pending operations give four prefixes and two drops.
        for (int dropped = 0; dropped + 1 < count; ++dropped)
            build(count, dropped, -1, -1);
        // Sectors of the pending writes lost while everything else is there.
        for (const int i : pending) {
            const DiskOp& write = ops[i];
            if (write.kind != DiskOp::Write || h.resolved[i].inode < 0)
                continue;
            const qint64 oldSize = sizeBefore(i);
            for (const LostSector& sector : sectorsOf(write, tornPerWrite)) {
                // For a 1000-byte file and 1500 bytes written at 0, Ordered tries only [0, 512),
                // since the next sector ends at 1024. Writeback tries the later ones too, and
                // below also loses [1000, 1500) as a whole.
                if (mode == DataMode::Ordered && sector.to > oldSize)
                    continue; // past the old end the data comes before the size: the tear above
                build(count, -1, i, -1, &sector);
            }
            const qint64 end = write.offset + write.data.size();
            if (mode == DataMode::Writeback && end > oldSize) {
                // The file's new size without any of the data the write added.
                const LostSector added{std::max(oldSize, write.offset), end};
                build(count, -1, i, -1, &added);
            }
        }
        visit(result);
    }
}

// Collects, in trace order, the contents a path has right after a link or rename gives it that
// name. A path may appear several times. Moves out of the folder and renames of folders add
// nothing, because the target is then no file name in the model.
QVector<QPair<QString, QByteArray>> namedVersions(const QVector<DiskOp>& ops)
{
    const History h = resolve(ops);
    Model truth;
    truth.data.resize(h.inodeCount);
    QVector<QPair<QString, QByteArray>> versions;
    for (int i = 0; i < ops.size(); ++i) {
        apply(truth, ops[i], h.resolved[i]);
        const DiskOp& op = ops[i];
        if ((op.kind == DiskOp::LinkFd || op.kind == DiskOp::Rename || op.kind == DiskOp::Link) &&
            truth.names.contains(op.path2))
            versions.append({op.path2, truth.data[truth.names.value(op.path2)]});
    }
    return versions;
}

// The state after the whole trace with nothing lost, synced or not.
DiskState finalState(const QVector<DiskOp>& ops)
{
    const History h = resolve(ops);
    Model truth;
    truth.data.resize(h.inodeCount);
    for (int i = 0; i < ops.size(); ++i)
        apply(truth, ops[i], h.resolved[i]);
    return stateOf(truth);
}

// Folders come first, because opening a file does not create its folder. Files already there that
// the state does not name are left in place, so an exact copy needs an empty folder. On false,
// part of the state may already be written.
bool materialise(const DiskState& state, const QString& folder)
{
    QDir root(folder);
    for (const QString& f : state.folders) {
        if (!root.mkpath(f))
            return false;
    }
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        QFile file(root.filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

} // namespace kevo::powercut
