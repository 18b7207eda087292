/*
 * Keeps the remembered copy of a save file's layout bytes in step with what is written, and
 * compares fresh bytes against it. The members hand the comparing and copying to the two free
 * functions, which work on the same Layout and Length.
 */
#include "save/KnownFile.h"

#include "format/SaveLayout.h"

#include <algorithm>

namespace {

constexpr auto kLayoutSize = static_cast<qsizetype>(SaveLayout::kMinFileSize);
constexpr ByteSpan kHeaderSpan{0, 8};

bool SameBytes(const QByteArray& a, const QByteArray& b, const ByteSpan& span) {
    return std::equal(a.constData() + span.Begin, a.constData() + span.End,
                      b.constData() + span.Begin);
}

} // namespace

bool KnownFile::HasLayout() const {
    return Layout.size() == kLayoutSize;
}

bool ChangedSinceKnown(const KnownFile& known, const QByteArray& layout, qint64 length,
                       const std::vector<ByteSpan>& owned) {
    // With no remembered bytes there is nothing to compare, so the first write counts as
    // unchanged.
    if (!known.HasLayout()) {
        return false;
    }
    // A difference outside the header and the owned spans does not count.
    return length != known.Length || !SameBytes(known.Layout, layout, kHeaderSpan) ||
           !DifferingSpans(known.Layout.constData(), layout.constData(), kLayoutSize, owned)
                .empty();
}

void KnowWritten(KnownFile& known, const QByteArray& image, qint64 length,
                 const std::vector<ByteSpan>& spans) {
    if (!known.HasLayout()) {
        known.Layout = image.left(kLayoutSize);
    }
    // Only the spans that the known bytes do not hold already are copied.
    char* to = known.Layout.data();
    for (const ByteSpan& span : DifferingSpans(to, image.constData(), kLayoutSize, spans)) {
        // A span reaching past the layout is cut here, as Layout has no bytes beyond it.
        const qint64 end = std::min<qint64>(span.End, kLayoutSize);
        std::copy(image.constData() + span.Begin, image.constData() + end, to + span.Begin);
    }
    // The header is taken whatever the spans cover, since ChangedSinceKnown always compares it.
    std::copy_n(image.constData(), kHeaderSpan.End, to);
    known.Length = length;
}

bool KnownFile::ChangedSince(const QByteArray& bytes, qint64 length,
                             const std::vector<ByteSpan>& owned) const {
    return ChangedSinceKnown(*this, bytes, length, owned);
}

bool KnownFile::BackedUp(const FileIdentity& file) const {
    return BackupMade && Identity == file;
}

// Sets only the flag: for a file other than Identity, BackedUp stays false until Written takes
// that file's identity.
void KnownFile::NoteBackup() {
    BackupMade = true;
}

void KnownFile::Written(const QByteArray& image, qint64 length, const std::vector<ByteSpan>& owned,
                        const FileIdentity& file) {
    KnowWritten(*this, image, length, owned);
    Identity = file;
}
