// KnownFile: what the editor knows of the open save file, beside its fields
// (OpenSave): the file's bytes and length as it last read or wrote them,
// which file it is, whether it was backed up since the load, and what the
// load has to tell.
#pragma once

#include "bytes/ByteSpan.h"
#include "files/FileIdentity.h"
#include "files/InPlaceWrite.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct KnownFile : FileKnowledge {
    // The file as the editor last knew it: the bytes of the save layout and
    // the file's length when it was loaded, each field brought up to date
    // when the editor writes it. A save writes a field only where the fields
    // in memory differ from these bytes; a file that no longer holds them in a field
    // the write owns, in the header, or in its length, has changed since.
    QByteArray Layout;
    qint64 Length = 0;

    // Which file it is (another file that took the save's name since is a
    // new file: its first write backs it up again).
    FileIdentity Identity;
    // Whether the file was backed up since it was loaded.
    bool BackupMade = false;

    // What the last load has to tell the user before the main menu shows
    // (a write that had been cut off and was undone); empty when nothing.
    QString LoadNotice;

    // Whether the layout's bytes are known (a file was loaded).
    bool HasLayout() const;

    // What a write asks and tells (FileKnowledge): the file changed since in
    // its header, its length or a byte of the owned spans; backed up when it
    // is the file the editor backed up since the load; what was written.
    bool ChangedSince(const QByteArray& bytes, qint64 length,
                      const std::vector<ByteSpan>& owned) const override;
    bool BackedUp(const FileIdentity& file) const override;
    void NoteBackup() override;
    void Written(const QByteArray& image, qint64 length, const std::vector<ByteSpan>& owned,
                 const FileIdentity& file) override;

    bool operator==(const KnownFile& other) const {
        return Layout == other.Layout && Length == other.Length && Identity == other.Identity &&
               BackupMade == other.BackupMade && LoadNotice == other.LoadNotice;
    }
};

// Whether the file, read as layout (at least the save layout's bytes) of a
// file of length bytes, changed since the editor last knew it (as known): in
// its header, its length, or a byte of the spans a write owns (in file
// order, none overlapping). Never when nothing is known.
bool ChangedSinceKnown(const KnownFile& known, const QByteArray& layout, qint64 length,
                       const std::vector<ByteSpan>& owned);

// Takes the spans of image (in file order, none overlapping), the file's
// first bytes as just written (at least the layout), its header and its
// length into known.
void KnowWritten(KnownFile& known, const QByteArray& image, qint64 length,
                 const std::vector<ByteSpan>& spans);
