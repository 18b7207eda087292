// A stretch of a file's bytes, as the field table, the record of a write
// and the write itself name them.
#pragma once

#include <QtGlobal>
#include <vector>

// A stretch [Begin, End) of a file's bytes.
struct ByteSpan {
    qint64 Begin;
    qint64 End;
};

// The spans in file order, those that touch or overlap joined into one.
std::vector<ByteSpan> JoinedSpans(std::vector<ByteSpan> spans);
