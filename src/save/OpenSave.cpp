#include "save/OpenSave.h"

#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "format/SaveFields.h"
#include "format/SaveImage.h"
#include "save/SaveMessages.h"

#include <algorithm>

using namespace SaveLayout;

namespace {

// Refuses a file too short to hold every field of the save.
void CheckLength(const QString& path, qint64 size) {
    if (size < static_cast<qint64>(kMinFileSize)) {
        throw SaveFileError(TooShortForSaveMessage(path, size));
    }
}

} // namespace

InPlaceOptions KnownSaveOptions(KnownFile& known) {
    InPlaceOptions options;
    options.Known = &known;
    options.LeastSize = static_cast<qint64>(kMinFileSize);
    return options;
}

void ReadSave(OpenSave& save, PendingRecord pending) {
    const QString path = save.Data.SavePath;
    BinaryFile file(path, BinaryFile::Mode::Read);
    // The record is found by the open file's identity; what recovery puts
    // back, this open file reads.
    const std::optional<QString> notice =
        pending == PendingRecord::Recover ? RecoverInterruptedWrite(file) : std::nullopt;
    CheckLength(path, file.Size());
    QByteArray image;
    file.ReadUpTo(0, static_cast<qint64>(kMinFileSize), image);
    CheckLength(path, image.size()); // the file may have shrunk since its size was taken
    // The file was read and checked, and nothing after this fails: only now
    // does save change. Its fields take the file's values in place (a
    // name its bytes, decoded when shown); what the editor knew of the last
    // file goes.
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), save.Data);
    save.Known.Layout.swap(image);
    save.Known.Length = file.Size();
    save.Known.Identity = file.Identity();
    save.Known.BackupMade = false;
    save.Known.LoadNotice = notice.value_or(QString());
}

namespace {

// The field spans where one image differs from another (of the layout's
// size at least).
std::vector<ByteSpan> DifferingFields(const QByteArray& a, const QByteArray& b) {
    return DifferingSpans(a.constData(), b.constData(), kMinFileSize, EditableFieldSpans());
}

// After a save that wrote image: the fields the user did not change take
// the file's values (a changed field holds the same value in both). mine is
// the layout with the user's values: a number whose bytes it holds has that
// value already; a name is read again all the same (its text may be one
// that only encodes to those bytes).
void FollowSavedFile(SaveData& data, const QByteArray& image, const QByteArray& mine,
                     const std::vector<ByteSpan>& changed) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    const std::vector<ByteSpan> otherwise = DifferingFields(mine, image);
    for (const SaveField& field : SaveFields()) {
        if (!field.Owned || (!field.IsName() && otherwise.empty())) {
            continue;
        }
        for (int i = 0; i < field.Count; ++i) {
            // A changed name keeps the text the user gave it (changed is in
            // file order).
            const ByteSpan span = FieldSpan(field, i);
            const bool read =
                field.IsName()
                    ? !std::binary_search(changed.begin(), changed.end(), span, byBegin)
                    : std::binary_search(otherwise.begin(), otherwise.end(), span, byBegin);
            if (read) {
                ReadFieldRecord(field, i, bytes, data);
            }
        }
    }
}

} // namespace

namespace {

// The file's first bytes as they are now, with its length and identity; none
// when it cannot be read or is shorter than the layout (being written).
struct FileNow {
    QByteArray Layout;
    qint64 Length = 0;
    FileIdentity Identity;
};

std::optional<FileNow> ReadFileNow(const QString& path) {
    FileNow now;
    try {
        BinaryFile file(path, BinaryFile::Mode::Read);
        now.Length = file.Size();
        if (now.Length < static_cast<qint64>(kMinFileSize)) {
            return std::nullopt;
        }
        file.ReadUpTo(0, static_cast<qint64>(kMinFileSize), now.Layout);
        now.Identity = file.Identity();
    } catch (const SaveFileError&) {
        return std::nullopt;
    }
    if (now.Layout.size() < static_cast<qsizetype>(kMinFileSize)) {
        return std::nullopt;
    }
    return now;
}

// The user's changes (the field spans where save.Data differs from what the
// editor knows), and of those the ones the file now holds a third value in.
struct Edits {
    std::vector<ByteSpan> Edited;
    std::vector<ByteSpan> BothChanged;
};

Edits EditsAgainst(const OpenSave& save, const QByteArray& now) {
    const QByteArray& known = save.Known.Layout;
    QByteArray mine = known;
    PutEditableFields(save.Data, reinterpret_cast<std::uint8_t*>(mine.data()));
    Edits edits{DifferingFields(known, mine), {}};
    const auto same = [](const QByteArray& a, const QByteArray& b, const ByteSpan& span) {
        return std::equal(a.constData() + span.Begin, a.constData() + span.End,
                          b.constData() + span.Begin);
    };
    for (const ByteSpan& span : edits.Edited) {
        if (!same(now, known, span) && !same(now, mine, span)) {
            edits.BothChanged.push_back(span);
        }
    }
    return edits;
}

} // namespace

FollowResult FollowFile(OpenSave& save) {
    FollowResult result;
    if (!save.Known.HasLayout()) {
        return result;
    }
    const std::optional<FileNow> now = ReadFileNow(save.Data.SavePath);
    if (!now) {
        return result; // cut short, being written, or gone: the next change brings it
    }
    const Edits edits = EditsAgainst(save, now->Layout);

    // What the editor knows takes the file's bytes, but in a field that the
    // user and the file both changed to different values: there it keeps the
    // bytes of the load, so that a save finds the file changed and asks.
    QByteArray knownNow = now->Layout;
    const QByteArray& known = save.Known.Layout;
    for (const ByteSpan& span : edits.BothChanged) {
        std::copy(known.constData() + span.Begin, known.constData() + span.End,
                  knownNow.data() + span.Begin);
    }
    // Every field the user has not changed takes the file's value.
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(now->Layout.constData());
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count; ++i) {
            if (!field.Owned || !std::binary_search(edits.Edited.begin(), edits.Edited.end(),
                                                    FieldSpan(field, i), byBegin)) {
                ReadFieldRecord(field, i, bytes, save.Data);
            }
        }
    }
    save.Known.Layout = std::move(knownNow);
    save.Known.Length = now->Length;
    save.Known.Identity = now->Identity;
    result.Taken = true;
    result.BothChanged = edits.BothChanged;
    return result;
}

std::vector<ByteSpan> FieldsChangedByBoth(const OpenSave& save) {
    if (!save.Known.HasLayout()) {
        return {};
    }
    const std::optional<FileNow> now = ReadFileNow(save.Data.SavePath);
    return now ? EditsAgainst(save, now->Layout).BothChanged : std::vector<ByteSpan>{};
}

bool HasUnsavedEdits(const OpenSave& save) {
    if (!save.Known.HasLayout()) {
        return false;
    }
    QByteArray mine = save.Known.Layout;
    PutEditableFields(save.Data, reinterpret_cast<std::uint8_t*>(mine.data()));
    return mine != save.Known.Layout; // only the fields a save writes can differ
}

std::optional<QString> WriteSave(OpenSave& save, const ConfirmChangedFile& confirm,
                                 const OperationWords& words) {
    // The user's changes: the fields where save.Data differs from what the
    // editor last knew of the file (every field, where it knows nothing).
    // None: no file is opened.
    const bool known = save.Known.HasLayout();
    QByteArray mine = known ? save.Known.Layout : QByteArray(kMinFileSize, '\0');
    PutEditableFields(save.Data, reinterpret_cast<std::uint8_t*>(mine.data()));
    const std::vector<ByteSpan> changed =
        known ? DifferingFields(save.Known.Layout, mine) : EditableFieldSpans();
    if (changed.empty()) {
        return std::nullopt;
    }
    const InPlaceResult result = WriteInPlace(
        save.Data.SavePath, EditableFieldSpans(),
        [&](QByteArray& image) {
            for (const ByteSpan& span : changed) {
                std::copy(mine.constData() + span.Begin, mine.constData() + span.End,
                          image.data() + span.Begin);
            }
        },
        confirm, words, KnownSaveOptions(save.Known));
    if (result.Declined) {
        return result.ReplacedNotice; // a change that went into a file replaced meanwhile
    }
    FollowSavedFile(save.Data, result.Image, mine, changed);
    return result.Messages();
}
