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

bool HasUnsavedEdits(const OpenSave& save) {
    if (!save.Known.HasLayout()) {
        return false;
    }
    QByteArray mine = save.Known.Layout;
    PutEditableFields(save.Data, reinterpret_cast<std::uint8_t*>(mine.data()));
    return mine != save.Known.Layout; // only the fields a save writes can differ
}

std::optional<QString> WriteSave(OpenSave& save, const ConfirmChangedFile& confirm) {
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
        confirm, kSaveWords, KnownSaveOptions(save.Known));
    if (result.Declined) {
        return result.ReplacedNotice; // a change that went into a file replaced meanwhile
    }
    FollowSavedFile(save.Data, result.Image, mine, changed);
    return result.Messages();
}
