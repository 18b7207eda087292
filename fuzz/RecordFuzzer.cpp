// The rollback record's decoder. Any bytes as the start of a record file:
// no crash, no read past the bytes given (AddressSanitizer), nothing kept
// beyond the bound of the longest record; every record it accepts names
// stretches inside the save's length and short of 2^31, each with as many
// new bytes as old, and a record of this version encodes back to the bytes
// it was read from.
#include "FuzzCheck.h"
#include "save/RollbackRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the bytes given: a read past them is one past the buffer.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto record = DecodeRecord(bytes);
    if (!record) {
        return 0;
    }
    FuzzCheck(size <= static_cast<std::size_t>(kLongestRecord), "a record beyond the bound");
    FuzzCheck(record->Length >= 0, "a negative length");
    qint64 held = 0;
    for (const RecordedSpan& span : record->Spans) {
        FuzzCheck(span.Offset >= 0 && span.Old.size() <= record->Length - span.Offset,
                  "a stretch outside the save");
        FuzzCheck(span.Offset + span.Old.size() <= (qint64{1} << 31), "a stretch past 2^31");
        FuzzCheck(span.Old.size() == span.New.size(), "old and new of different sizes");
        held += span.Old.size() + span.New.size();
    }
    FuzzCheck(held <= static_cast<qint64>(size), "more bytes kept than given");
    if (record->Identity) {
        const QByteArray again = EncodeRecord(*record);
        FuzzCheck(bytes.startsWith(again), "a record that does not encode back to its bytes");
    }
    return 0;
}
