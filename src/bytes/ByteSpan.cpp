#include "bytes/ByteSpan.h"

#include <algorithm>
#include <cstring>

namespace {

// Equal bytes are passed over a large block at a time, then a small one:
// the difference is found within a small block of bytes.
constexpr qint64 kLargeBlock = 1024;
constexpr qint64 kBlock = 64;

// Whether n bytes at a and b are equal: the few bytes of a field compared in
// place, longer stretches by memcmp.
bool SameBytes(const char* a, const char* b, qint64 n) {
    if (n <= 16) {
        for (qint64 i = 0; i < n; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
}

} // namespace

qint64 NextDifference(const char* a, const char* b, qint64 from, qint64 end) {
    while (from + kLargeBlock <= end && std::memcmp(a + from, b + from, kLargeBlock) == 0) {
        from += kLargeBlock;
    }
    while (from + kBlock <= end && std::memcmp(a + from, b + from, kBlock) == 0) {
        from += kBlock;
    }
    while (from < end && a[from] == b[from]) {
        ++from;
    }
    return from;
}

qint64 LastDifference(const char* a, const char* b, qint64 begin, qint64 end) {
    while (end - kLargeBlock >= begin &&
           std::memcmp(a + end - kLargeBlock, b + end - kLargeBlock, kLargeBlock) == 0) {
        end -= kLargeBlock;
    }
    while (end - kBlock >= begin && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock) == 0) {
        end -= kBlock;
    }
    while (end > begin && a[end - 1] == b[end - 1]) {
        --end;
    }
    return end;
}

std::vector<ByteSpan> DifferingSpans(const char* a, const char* b, qint64 size,
                                     const std::vector<ByteSpan>& spans) {
    std::vector<ByteSpan> differing;
    differing.reserve(spans.size()); // grown once, where most spans differ
    auto span = spans.begin();
    while (span != spans.end() && span->Begin < size) {
        const qint64 end = std::min(span->End, size);
        if (!SameBytes(a + span->Begin, b + span->Begin, end - span->Begin)) {
            differing.push_back(*span);
            ++span;
            continue;
        }
        // The next difference after this span, and the first span that
        // reaches it: the equal bytes between are passed over at once.
        const qint64 at = NextDifference(a, b, end, size);
        span = std::find_if(span + 1, spans.end(), [at](const ByteSpan& s) { return s.End > at; });
    }
    return differing;
}
