#include "save/LoadedSave.h"

#include "save/Backup.h"
#include "save/BinaryFile.h"
#include "save/RollbackRecord.h"
#include "save/SaveError.h"
#include "save/SaveFields.h"
#include "save/ShiftJis.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace SaveLayout;

SaveData LoadedSave;

namespace {

constexpr std::uint8_t kSpace = 0x20;

// Sets text to the name's text: the bytes decoded, filled with spaces to 18
// characters (FitText's fill; the decoded text is never longer than its
// bytes), in text's own buffer where it has one.
void DecodeNameText(const std::uint8_t* bytes, QString& text, bool* clean) {
    if (text.size() != static_cast<qsizetype>(kNameSize)) {
        text.resize(static_cast<qsizetype>(kNameSize));
    }
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    std::fill_n(out, kNameSize, u' '); // the fill, where the decoded text ends sooner
    ShiftJis::DecodeInto(bytes, kNameSize, out, clean);
}

QString DecodeNameText(const std::uint8_t* bytes, bool* clean) {
    QString text;
    DecodeNameText(bytes, text, clean);
    return text;
}

} // namespace

std::array<std::uint8_t, kNameSize> Name18::Bytes() const {
    // The stored bytes as text, as Read decodes them (on the stack: a save
    // asks this of every name).
    std::array<char16_t, kNameSize> stored;
    stored.fill(u' ');
    ShiftJis::DecodeInto(Stored.data(), kNameSize, stored.data());
    if (Text == QStringView(stored.data(), static_cast<qsizetype>(kNameSize))) {
        return Stored;
    }
    return EncodeName18(Text);
}

bool Name18::DecodesCleanly() const {
    bool clean = true;
    DecodeNameText(Stored.data(), &clean);
    return clean;
}

Name18 Name18::FromBytes(const std::uint8_t* bytes) {
    Name18 name;
    name.Read(bytes);
    return name;
}

void Name18::Read(const std::uint8_t* bytes) {
    std::memcpy(Stored.data(), bytes, kNameSize);
    DecodeNameText(bytes, Text, nullptr);
}

QString FitText(const QString& text, int length) {
    if (text.size() >= length) {
        return text.left(length);
    }
    return text + QString(length - text.size(), QLatin1Char(' '));
}

std::array<std::uint8_t, kNameSize> EncodeName18(const QString& text) {
    std::array<std::uint8_t, kNameSize> out;
    out.fill(kSpace);
    const QByteArray encoded = ShiftJis::Encode(text);
    std::size_t n = std::min(kNameSize, static_cast<std::size_t>(encoded.size()));
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<std::uint8_t>(encoded[static_cast<qsizetype>(i)]);
        if (ShiftJis::IsLeadByte(b)) {
            if (i + 1 >= n) {
                break; // the cut falls inside this character: leave a space
            }
            out[i] = b;
            out[i + 1] = static_cast<std::uint8_t>(encoded[static_cast<qsizetype>(i + 1)]);
            i += 2;
        } else {
            out[i] = b;
            ++i;
        }
    }
    return out;
}

const std::vector<ByteSpan>& EditableFieldSpans() {
    static const std::vector<ByteSpan> spans =
        FieldSpans([](const SaveField& field) { return field.Owned; });
    return spans;
}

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
    // does LoadedSave change. Its fields take the file's values in place, each
    // name in its text's own buffer; what the last load knew goes.
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), LoadedSave);
    LoadedSave.Known.swap(image);
    LoadedSave.KnownLength = file.Size();
    LoadedSave.BackupMade = false;
    LoadedSave.LoadNotice = notice.value_or(QString());
}

namespace {

constexpr ByteSpan kHeaderSpan{0, 8};

bool SameBytes(const QByteArray& a, const QByteArray& b, const ByteSpan& span) {
    return std::equal(a.constData() + span.Begin, a.constData() + span.End,
                      b.constData() + span.Begin);
}

// The field spans where image differs from Known: the fields the user
// changed.
std::vector<ByteSpan> ChangedFields(const QByteArray& known, const QByteArray& image) {
    std::vector<ByteSpan> changed;
    for (const ByteSpan& span : EditableFieldSpans()) {
        if (!SameBytes(known, image, span)) {
            changed.push_back(span);
        }
    }
    return changed;
}

// After a save that wrote layout: the fields the user did not change take
// the file's values (a changed field holds the same value in both).
void FollowSavedFile(const QByteArray& layout, const std::vector<ByteSpan>& changed) {
    const auto* image = reinterpret_cast<const std::uint8_t*>(layout.constData());
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; field.Owned && i < field.Count; ++i) {
            // A changed name keeps the text the user gave it (changed is in
            // file order).
            const ByteSpan span = FieldSpan(field, i);
            if (field.IsName() &&
                std::binary_search(changed.begin(), changed.end(), span, byBegin)) {
                continue;
            }
            ReadFieldRecord(field, i, image, LoadedSave);
        }
    }
}

} // namespace

bool HasUnsavedEdits() {
    const QByteArray& known = LoadedSave.Known;
    if (known.size() != static_cast<qsizetype>(kMinFileSize)) {
        return false;
    }
    QByteArray mine = known;
    PutEditableFields(LoadedSave, reinterpret_cast<std::uint8_t*>(mine.data()));
    return mine != known; // only the fields a save writes can differ
}

bool ChangedSinceKnown(const QByteArray& layout, qint64 length,
                       const std::vector<ByteSpan>& owned) {
    const QByteArray& known = LoadedSave.Known;
    if (known.size() != static_cast<qsizetype>(kMinFileSize)) {
        return false;
    }
    return length != LoadedSave.KnownLength || !SameBytes(known, layout, kHeaderSpan) ||
           std::any_of(owned.begin(), owned.end(),
                       [&](const ByteSpan& span) { return !SameBytes(known, layout, span); });
}

void KnowWritten(const QByteArray& layout, qint64 length, const std::vector<ByteSpan>& spans) {
    QByteArray& known = LoadedSave.Known;
    if (known.size() != static_cast<qsizetype>(kMinFileSize)) {
        known = layout;
    }
    char* to = known.data();
    for (const ByteSpan& run : JoinedSpans(spans)) { // a copy per run, not per field
        std::copy(layout.constData() + run.Begin, layout.constData() + run.End, to + run.Begin);
    }
    std::copy_n(layout.constData(), kHeaderSpan.End, to);
    LoadedSave.KnownLength = length;
}

std::optional<QString> WriteSave(const ConfirmChangedFile& confirm) {
    const QString path = LoadedSave.SavePath;
    BinaryFile file(path, BinaryFile::Mode::ReadWrite);
    CheckLength(path, file.Size());
    // The read before the write: the layout (the whole file while a backup is
    // due). The game may have cut the file short since its size was taken:
    // only bytes just read, and enough of them, are worked on.
    QByteArray whole;
    QByteArray before;
    const auto read = [&] {
        whole = ReadBeforeWrite(file);
        CheckLength(path, whole.size());
        before = whole.left(static_cast<qsizetype>(kMinFileSize));
    };
    read();

    // The user's changes: the fields where LoadedSave differs from what the
    // editor last knew of the file.
    const QByteArray& known =
        LoadedSave.Known.size() == static_cast<qsizetype>(kMinFileSize) ? LoadedSave.Known : before;
    QByteArray mine = known;
    PutEditableFields(LoadedSave, reinterpret_cast<std::uint8_t*>(mine.data()));
    const std::vector<ByteSpan> changed = ChangedFields(known, mine);
    if (changed.empty()) {
        return std::nullopt;
    }
    if (ChangedSinceKnown(before, file.Size(), EditableFieldSpans())) {
        if (confirm && !confirm()) {
            return std::nullopt;
        }
        read(); // the file as it is now that the user has answered
    }
    QByteArray after = before;
    for (const ByteSpan& span : changed) {
        std::copy(mine.constData() + span.Begin, mine.constData() + span.End,
                  after.data() + span.Begin);
    }
    if (after == before) {
        // The file already holds every change.
        FollowSavedFile(after, changed);
        KnowWritten(after, file.Size(), EditableFieldSpans());
        return std::nullopt;
    }
    const std::optional<QString> backupWarning =
        BackUpBeforeFirstWrite(file, LoadedSave.SavePath, LoadedSave.BackupMade);
    try {
        WriteChangedBytes(file, before, after, changed);
    } catch (const SaveWriteError& error) {
        throw SaveFileError(
            error.Message + QStringLiteral("\n\n") +
            (error.Restored
                 ? QStringLiteral("ファイルは保存前の状態のままです。編集内容は残っています。")
                 : QStringLiteral("ファイルを保存前の状態に戻せなかった可能性があります。"
                                  "編集内容は残っています。もう一度保存してください。")) +
            (backupWarning && error.Wrote ? QStringLiteral("\n\n") + *backupWarning : QString()));
    }
    FollowSavedFile(after, changed);
    KnowWritten(after, file.Size(), EditableFieldSpans());
    return backupWarning;
}

namespace {

std::vector<char32_t> Rename(Name18& name, Name18* twin, const QString& text) {
    std::vector<char32_t> refused = ShiftJis::Unencodable(text);
    if (!refused.empty()) {
        return refused;
    }
    name.Text = FitText(text, static_cast<int>(kNameSize));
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
