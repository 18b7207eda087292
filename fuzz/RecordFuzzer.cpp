// The rollback record's decoder. Any bytes as the start of a record file:
// no crash, no read past the bytes given (AddressSanitizer), nothing kept
// beyond the bound of the longest record; every record it accepts names
// stretches inside the save's length and short of 2^31, each with as many
// new bytes as old, and a record of this version encodes back to the bytes
// it was read from (its path aside, where that is no UTF-8).
#include "FuzzCheck.h"
#include "files/RollbackRecord.h"

#include <algorithm>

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
        FuzzCheck(span.Offset >= 0 &&
                      span.Old.size() <= std::max(record->Length, record->NewLength) - span.Offset,
                  "a stretch outside the save");
        FuzzCheck(span.Offset + span.Old.size() <= (qint64{1} << 31), "a stretch past 2^31");
        FuzzCheck(span.Old.size() == span.New.size(), "old and new of different sizes");
        held += span.Old.size() + span.New.size();
    }
    FuzzCheck(held <= static_cast<qint64>(size), "more bytes kept than given");
    // Encoded again, it reads as the same record; its bytes are the same
    // wherever the path was valid UTF-8 (else the path comes back with
    // replacement characters).
    const QByteArray again = EncodeRecord(*record);
    const auto reread = DecodeRecord(again);
    FuzzCheck(reread && reread->Identity == record->Identity && reread->Path == record->Path &&
                  reread->Write == record->Write && reread->PutBackBegun == record->PutBackBegun &&
                  reread->Length == record->Length && reread->NewLength == record->NewLength &&
                  reread->Spans.size() == record->Spans.size(),
              "a record that does not read back as itself");
    for (std::size_t i = 0; i < record->Spans.size(); ++i) {
        const RecordedSpan& a = record->Spans[i];
        const RecordedSpan& b = reread->Spans[i];
        FuzzCheck(a.Offset == b.Offset && a.Old == b.Old && a.New == b.New,
                  "a stretch that does not read back as itself");
    }
    FuzzCheck(record->Path.contains(QChar::ReplacementCharacter) || bytes.startsWith(again),
              "a record that does not encode back to its bytes");
    return 0;
}
