/*
 * Orders byte ranges by start, then merges them in one pass against the last range kept.
 */
#include "save/ByteSpan.h"

#include <algorithm>

std::vector<ByteSpan> JoinedSpans(std::vector<ByteSpan> spans) {
    // The callers' lists are sorted once, where they are built.
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    if (!std::is_sorted(spans.begin(), spans.end(), byBegin)) {
        std::sort(spans.begin(), spans.end(), byBegin);
    }
    std::vector<ByteSpan> joined;
    for (const ByteSpan& span : spans) {
        // End is exclusive, so [0,4) and [4,8) touch and become [0,8).
        if (!joined.empty() && span.Begin <= joined.back().End) {
            // A span can lie inside the last one: [0,10) then [2,5) must keep 10.
            joined.back().End = std::max(joined.back().End, span.End);
        } else {
            joined.push_back(span);
        }
    }
    return joined;
}
