#include "save/LoadedSave.h"

#include "save/BinaryFile.h"
#include "save/RollbackRecord.h"
#include "save/SaveError.h"
#include "save/SaveFields.h"
#include "save/ShiftJis.h"

#include <algorithm>

using namespace SaveLayout;

SaveData LoadedSave;

const std::vector<ByteSpan>& EditableFieldSpans() {
    static const std::vector<ByteSpan> spans =
        FieldSpans([](const SaveField& field) { return field.Owned; });
    return spans;
}

namespace {

// The same bytes as runs, the fields that touch joined: what a save owns, in
// the few spans that a write walks.
const std::vector<ByteSpan>& EditableRuns() {
    static const std::vector<ByteSpan> runs = JoinedSpans(EditableFieldSpans());
    return runs;
}

} // namespace

void ParseSaveImage(const std::uint8_t* image, SaveData& data) {
    for (const SaveField& field : SaveFields()) {
        ReadField(field, image, data);
    }
}

void PutEditableFields(const SaveData& data, std::uint8_t* image) {
    // In the table's order: platoon names before fleet names, so that where
    // the two tables share a record, the fleet's name is the one that stays.
    for (const SaveField& field : SaveFields()) {
        if (field.Owned) {
            WriteField(field, data, image);
        }
    }
}

namespace {

// Refuses a file too short to hold every field of the save.
void CheckLength(const QString& path, qint64 size) {
    if (size < static_cast<qint64>(kMinFileSize)) {
        throw SaveFileError(TooShortForSaveMessage(path, size));
    }
}

} // namespace

void ReadSave(PendingRecord pending) {
    const QString path = LoadedSave.SavePath;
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
    // does LoadedSave change. Its fields take the file's values in place (a
    // name its bytes, decoded when shown); what the editor knew of the last
    // file goes.
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), LoadedSave);
    LoadedFile.Layout.swap(image);
    LoadedFile.Length = file.Size();
    LoadedFile.Identity = file.Identity();
    LoadedFile.BackupMade = false;
    LoadedFile.LoadNotice = notice.value_or(QString());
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
void FollowSavedFile(const QByteArray& image, const QByteArray& mine,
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
                ReadFieldRecord(field, i, bytes, LoadedSave);
            }
        }
    }
}

} // namespace

bool HasUnsavedEdits() {
    if (!LoadedFile.HasLayout()) {
        return false;
    }
    QByteArray mine = LoadedFile.Layout;
    PutEditableFields(LoadedSave, reinterpret_cast<std::uint8_t*>(mine.data()));
    return mine != LoadedFile.Layout; // only the fields a save writes can differ
}

std::optional<QString> WriteSave(const ConfirmChangedFile& confirm, const OperationWords& words) {
    // The user's changes: the fields where LoadedSave differs from what the
    // editor last knew of the file (every field, where it knows nothing).
    // None: no file is opened.
    const bool known = LoadedFile.HasLayout();
    QByteArray mine = known ? LoadedFile.Layout : QByteArray(kMinFileSize, '\0');
    PutEditableFields(LoadedSave, reinterpret_cast<std::uint8_t*>(mine.data()));
    const std::vector<ByteSpan> changed =
        known ? DifferingFields(LoadedFile.Layout, mine) : EditableFieldSpans();
    if (changed.empty()) {
        return std::nullopt;
    }
    const InPlaceResult result = WriteInPlace(
        LoadedSave.SavePath, EditableRuns(),
        [&](QByteArray& image) {
            for (const ByteSpan& span : changed) {
                std::copy(mine.constData() + span.Begin, mine.constData() + span.End,
                          image.data() + span.Begin);
            }
        },
        confirm, words);
    if (result.Declined) {
        return std::nullopt;
    }
    FollowSavedFile(result.Image, mine, changed);
    return result.Messages();
}

namespace {

std::vector<char32_t> Rename(Name18& name, Name18* twin, const QString& text) {
    std::vector<char32_t> refused = ShiftJis::Unencodable(text);
    if (!refused.empty()) {
        return refused;
    }
    name.SetText(FitText(text, static_cast<int>(kNameSize)));
    if (twin != nullptr) {
        *twin = name;
    }
    return refused;
}

} // namespace

std::vector<char32_t> RenamePlatoon(int index, const QString& text) {
    const int fleet = index - kFirstSharedPlatoon;
    Name18* twin =
        fleet >= 0 && fleet < kSharedRecordCount ? &LoadedSave.Fleet.Name[fleet] : nullptr;
    return Rename(LoadedSave.Platoon.Name[index], twin, text);
}

std::vector<char32_t> RenameFleet(int index, const QString& text) {
    Name18* twin = index < kSharedRecordCount
                       ? &LoadedSave.Platoon.Name[kFirstSharedPlatoon + index]
                       : nullptr;
    return Rename(LoadedSave.Fleet.Name[index], twin, text);
}
