/*
 * Compares two saves in two complementary ways: the decoded fields, and the raw bytes that lie in
 * no field. The first goes table by table, record by record; the second walks the files in pieces
 * and leaves out what a mask marks. Mask and field comparison both come from SaveFields(), so a
 * field added there moves its bytes from the second way to the first.
 */
#include "format/SaveComparison.h"

#include "format/SaveLayout.h"

#include <algorithm>
#include <cstring>

using namespace SaveLayout;

namespace {

// The records of a table.
int RecordCount(SaveTable table) {
    for (const SaveField& field : SaveFields()) {
        if (field.Table == table) {
            // Fields of one table share their Count, so the first match answers for the table.
            return field.Count;
        }
    }
    return 0;
}

// Adds the fields of record i of a table that differ, in file order.
void DiffRecord(SaveTable table, int i, const SaveData& a, const SaveData& b,
                std::vector<FieldDifference>& found) {
    for (const SaveField& field : SaveFields()) {
        if (field.Table != table) {
            continue;
        }
        if (field.IsName()) {
            const Name18& nameA = field.GetName(a, i);
            const Name18& nameB = field.GetName(b, i);
            // Texts come first, so that a changed name is listed once, as a text difference.
            if (nameA.Text() != nameB.Text()) {
                found.push_back({&field, i});
            } else if (nameA.Stored != nameB.Stored) {
                found.push_back({&field, i, true});
            }
        } else if (field.Get(a, i) != field.Get(b, i)) {
            found.push_back({&field, i});
        }
    }
}

// Marks every byte that a field of the layout covers.
std::vector<bool> FieldBytes() {
    std::vector<bool> mask(kMinFileSize, false);
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count; ++i) {
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(field.At(i)), field.Width, true);
        }
    }
    return mask;
}

} // namespace

std::vector<FieldDifference> FieldDifferences(const SaveData& a, const SaveData& b) {
    std::vector<FieldDifference> found;
    for (const SaveTable table : kComparedTables) {
        const int count = RecordCount(table);
        for (int i = 0; i < count; ++i) {
            DiffRecord(table, i, a, b, found);
        }
    }
    return found;
}

bool IsFieldByte(std::size_t offset) {
    static const std::vector<bool> mask = FieldBytes();
    // A longer file's tail lies past the mask and so counts as outside every field.
    return offset < mask.size() && mask[offset];
}

void ForEachStrayRun(qint64 common, std::span<char> pieceA, std::span<char> pieceB,
                     const ReadPieces& read, const std::function<void(const ByteSpan&)>& found) {
    // Both pieces need at least one byte, or begin would never advance.
    const auto pieceSize = static_cast<qint64>(std::min(pieceA.size(), pieceB.size()));
    // -1 means that no run is open. The start outlives a piece, so a run across two pieces is
    // reported once.
    qint64 runStart = -1;
    const auto endRun = [&](qint64 end) {
        if (runStart >= 0) {
            found({runStart, end});
            runStart = -1;
        }
    };
    for (qint64 begin = 0; begin < common; begin += pieceSize) {
        const qint64 count = std::min(pieceSize, common - begin);
        read(begin, count);
        if (std::memcmp(pieceA.data(), pieceB.data(), static_cast<std::size_t>(count)) == 0) {
            // An open run ends where the equal piece begins: with pieces of 4, one open since 6
            // becomes 6 to 8, end excluded.
            endRun(begin);
            continue;
        }
        for (qint64 i = 0; i < count; ++i) {
            const qint64 at = begin + i;
            const auto k = static_cast<std::size_t>(i);
            if (pieceA[k] != pieceB[k] && !IsFieldByte(static_cast<std::size_t>(at))) {
                runStart = runStart < 0 ? at : runStart;
            } else {
                endRun(at);
            }
        }
    }
    // Closes a run that reaches the last common byte.
    endRun(common);
}
