// InPlaceWrite: the one write into a save file in place. A save, a scenario
// change and the restore of a backup each say which bytes they own and how
// the new bytes follow from those on disk; this unit does the rest, in the
// same steps for all of them: open, read, check, ask, read again, record,
// write, flush, clear. Only bytes of fields that differ from the disk are
// written (never a byte between two of them), a rollback record of them is
// on the disk first, and a failure puts back
// what was written and says whether the file is as it was.
#pragma once

#include "bytes/ByteSpan.h"
#include "files/FileIdentity.h"
#include "files/Messages.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Asked, before a write, whether to go ahead although the file changed since
// the editor last knew it (the game may have saved meanwhile); true writes,
// false writes nothing. Without one the write goes ahead.
using ConfirmChangedFile = std::function<bool()>;

// Builds the new bytes of the file in image, which holds the file's first
// bytes as just read (the save layout, or as far as the owned spans reach).
// It changes bytes of the owned spans only, and the image's length only for
// a write with a new length (to that length). The same bytes build the same
// image: a read again that finds the same bytes keeps the image.
using BuildImage = std::function<void(QByteArray& image)>;

// What the caller knows of the file it writes (the editor: the save it
// loaded): asked whether the file changed since, whether it was backed up,
// and told what was written.
class FileKnowledge {
public:
    virtual ~FileKnowledge() = default;
    // Whether the file, read as bytes (at least the write's least size) of a
    // file of length bytes, changed since the caller last knew it: in a byte
    // of the owned spans (in file order, none overlapping), or in what else
    // the caller watches.
    virtual bool ChangedSince(const QByteArray& bytes, qint64 length,
                              const std::vector<ByteSpan>& owned) const = 0;
    // Whether this file was backed up since the caller first knew it.
    virtual bool BackedUp(const FileIdentity& file) const = 0;
    // The file the write is about to change was just backed up.
    virtual void NoteBackup() = 0;
    // The write is done: the file holds image's bytes in the owned spans,
    // and length bytes in all.
    virtual void Written(const QByteArray& image, qint64 length, const std::vector<ByteSpan>& owned,
                         const FileIdentity& file) = 0;
};

struct InPlaceResult {
    // The user chose not to write into the changed file: nothing was
    // written, and the editor knows nothing new of the file.
    bool Declined = false;
    // The file's first bytes as they are now: as built, whether written or
    // already on the disk.
    QByteArray Image;
    // The message to show when the backup before the first write since the
    // load could not be made (the write went ahead).
    std::optional<QString> BackupWarning;
    // The backup made before this write; empty when none was.
    QString BackupPath;
    // What the user is to be told of the rollback record besides the write
    // (something else in the record file's place, set aside).
    std::optional<QString> RecordNotice;
    // Another file took the save's name while this write wrote (found after
    // the flush): the change went into the file replaced there. The write
    // then went through the file the path names now as through any (asked
    // about, where there is a question): this says so, and whether that
    // file holds the change; with Declined too.
    std::optional<QString> ReplacedNotice;

    // The message to show after the write went ahead: the replaced file's
    // notice, the record's notice and the backup's warning, where there are
    // any.
    std::optional<QString> Messages() const;
};

// What a write knows of the file, and how it backs the file up.
struct InPlaceOptions {
    // What the caller knows of the file: asked whether it changed, and
    // brought up to date. Null for a file the caller has not loaded: nothing
    // is asked, and every write backs it up.
    FileKnowledge* Known = nullptr;
    // The fewest bytes the file may hold: the write reads at least these,
    // and refuses a file (or a new length) shorter than that.
    qint64 LeastSize = 0;
    // The file's length afterwards, when it is to change (the restore of a
    // backup of another length): the write then owns the whole file, the
    // file is cut or grown to it, and the rollback record covers the length
    // as well as the bytes.
    std::optional<qint64> NewLength;
    // Without a backup the write is refused (else it goes ahead and the
    // result warns).
    bool BackupRequired = false;
    // A backup that the backup's pruning keeps (a restore's source).
    QString KeepBackup;
};

// Writes into the save file at path, in place, the bytes of the owned spans
// (the fields the operation may write, one span each, in file order, none
// overlapping) that build changes. Each write covers bytes of changed fields
// only, a field narrowed to its changed bytes; fields that touch may share
// one. With a new length the write owns the whole file and writes each run
// of changed bytes.
// When the file changed since the editor last knew it (its header, its
// length or a byte of the owned spans), confirm decides first, with the file closed, and the image
// is built again from the file the path names then. Nothing to write: nothing is asked, backed up
// or written. Before the first write into the file since the load (every write, for a file not
// known; again for another file that took the save's name) the file is backed up.
//
// The bytes written over are read under the save's lock (RollbackRecord),
// and the length recorded is the one read then. Only the file the path
// names is written: where another file takes the save's name before the
// write's first byte (the game saves by renaming a new file over the old),
// that file is opened, read, checked and asked about in its turn. Where the
// path names another file after the flush (renamed over the save during
// the write), the change went into the replaced file: the result says so
// (ReplacedNotice, in every error's message too), and the file there now is
// written in its turn, always through the question where there is one.
//
// What the editor knows of the file (options.Known) takes the written bytes
// of the owned spans, the header and the length. Raises SaveFileError with a
// message naming the file, the reason and, in the operation's words, whether
// the file is as it was; it is, as far as the file system lets it be put
// back.
InPlaceResult WriteInPlace(const QString& path, const std::vector<ByteSpan>& owned,
                           const BuildImage& build, const ConfirmChangedFile& confirm,
                           const OperationWords& words, const InPlaceOptions& options);
