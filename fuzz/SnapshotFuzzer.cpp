// The snapshot file mapping. Any bytes as a snapshot file: shorter than 9215
// bytes it gives no regions; otherwise region A is bytes 0..4575, region B
// bytes 4575..9214, and the two rebuilt into a snapshot give the file's first
// 9215 bytes. Regions of any lengths (the input split in two) build a 9215
// byte snapshot with A from offset 0, B over it from offset 4575 and zeros
// where neither reaches.
#include "FuzzCheck.h"
#include "scenario/ScenarioSnapshot.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kSize = static_cast<qsizetype>(kSnapshotSize);
constexpr qsizetype kBStart = static_cast<qsizetype>(kSnapshotRegionBStart);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto regions = SnapshotToRegions(file);
    if (file.size() < kSize) {
        FuzzCheck(!regions.has_value(), "a short snapshot gave regions");
    } else {
        FuzzCheck(regions.has_value(), "a full snapshot gave no regions");
        FuzzCheck(regions->A == file.left(kBStart + 1), "region A");
        FuzzCheck(regions->B == file.mid(kBStart, kSize - kBStart), "region B");
        FuzzCheck(SnapshotFromRegions(regions->A, regions->B) == file.left(kSize),
                  "the regions rebuilt are not the snapshot");
    }

    if (size >= 2) {
        const qsizetype rest = file.size() - 2;
        const qsizetype split = (data[0] | (data[1] << 8)) % (rest + 1);
        const QByteArray a = file.mid(2, split);
        const QByteArray b = file.mid(2 + split);
        const QByteArray built = SnapshotFromRegions(a, b);
        FuzzCheck(built.size() == kSize, "a built snapshot is not 9215 bytes");
        for (qsizetype k = 0; k < kSize; ++k) {
            char expected = '\0';
            if (k >= kBStart && k - kBStart < b.size()) {
                expected = b[k - kBStart];
            } else if (k <= kBStart && k < a.size()) {
                expected = a[k];
            }
            FuzzCheck(built[k] == expected, "a built snapshot byte");
        }
    }
    return 0;
}
