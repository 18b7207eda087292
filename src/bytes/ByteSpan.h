// A stretch of a file's bytes, as the field table, the record of a write
// and the write itself name them.
#pragma once

#include <QtGlobal>
#include <vector>

// A stretch [Begin, End) of a file's bytes.
struct ByteSpan {
    qint64 Begin;
    qint64 End;

    bool operator==(const ByteSpan&) const = default;
};

// The first offset from `from` on, short of end, where a and b differ; end
// where none does. Equal bytes are passed over a block at a time.
qint64 NextDifference(const char* a, const char* b, qint64 from, qint64 end);
// The same from the end: one past the last offset short of end, from begin
// on, where a and b differ; begin where none does.
qint64 LastDifference(const char* a, const char* b, qint64 begin, qint64 end);

// The spans (in file order, none overlapping) that hold a byte where a and b
// differ, both of size bytes: a span reaches no further.
std::vector<ByteSpan> DifferingSpans(const char* a, const char* b, qint64 size,
                                     const std::vector<ByteSpan>& spans);
