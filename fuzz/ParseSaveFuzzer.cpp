// Save images of any content: parsing never reads outside the image, a load
// followed by a save without edits gives the image back byte for byte, and
// the fields of another image put into this one change exactly the bytes a
// save owns.
//
// Inputs of at least 26829 bytes are images as they are (ReadSave reads the
// first 26829 bytes of a longer file; the rest must survive a save). Shorter
// inputs, which ReadSave refuses, are repeated to fill 26829 bytes, so that
// small inputs still reach every field.
#include "FuzzCheck.h"
#include "format/SaveFields.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace SaveLayout;

namespace {

bool SameName(const Name18& a, const Name18& b) {
    return a.Text() == b.Text() && a.Stored == b.Stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The per-byte work is done with memcpy and memcmp: this code is
    // instrumented for coverage too, and a loop over 26829 bytes would cost
    // more than the parsing it checks.
    std::vector<std::uint8_t> image(std::max(size, kMinFileSize));
    std::memcpy(image.data(), data, size);
    for (std::size_t filled = size; filled < image.size(); filled *= 2) {
        std::memcpy(image.data() + filled, image.data(), std::min(filled, image.size() - filled));
    }

    SaveData loaded;
    ParseSaveImage(image.data(), loaded);
    for (const Name18& name : loaded.Platoon.Name) {
        FuzzCheck(name.Text().size() == static_cast<qsizetype>(kNameSize), "platoon name length");
    }
    for (const Name18& name : loaded.Fleet.Name) {
        FuzzCheck(name.Text().size() == static_cast<qsizetype>(kNameSize), "fleet name length");
    }

    // A load followed by a save without edits changes nothing.
    std::vector<std::uint8_t> saved = image;
    PutEditableFields(loaded, saved.data());
    FuzzCheck(saved == image, "a save without edits changed the image");

    // Another image: this one turned by a byte, so that neighbouring fields
    // trade places.
    std::vector<std::uint8_t> other(image.size());
    std::memcpy(other.data(), image.data() + 1, image.size() - 1);
    other.back() = image.front();
    SaveData edits;
    ParseSaveImage(other.data(), edits);
    // The platoon view of the records shared with fleets renamed alone: the
    // fleet view is written after it, so the fleet's name is what the file
    // gets, and the expected bytes below stay the other image's.
    for (int k = 0; k < kSharedRecordCount; ++k) {
        edits.Platoon.Name[kFirstSharedPlatoon + k].SetText(edits.Platoon.Name[k].Text());
    }
    std::vector<std::uint8_t> mixed = image;
    PutEditableFields(edits, mixed.data());
    std::vector<std::uint8_t> expected = image;
    for (const ByteSpan& span : EditableFieldSpans()) {
        std::memcpy(expected.data() + span.Begin, other.data() + span.Begin,
                    static_cast<std::size_t>(span.End - span.Begin));
    }
    FuzzCheck(mixed == expected, "a save wrote other bytes than the fields it owns");

    // Read back, the mixed image holds the edits in the fields a save owns
    // and the first image's values everywhere else; where the two tables
    // share a record, the name is the fleet's.
    SaveData reread;
    ParseSaveImage(mixed.data(), reread);
    for (const SaveField& field : SaveFields()) {
        const SaveData& want = field.Owned ? edits : loaded;
        for (int i = 0; i < field.Count; ++i) {
            if (!field.IsName()) {
                FuzzCheck(field.Get(reread, i) == field.Get(want, i), field.Name.data());
                continue;
            }
            const int fleet = field.Table == SaveTable::Platoon ? i - kFirstSharedPlatoon : -1;
            FuzzCheck(SameName(field.GetName(reread, i),
                               fleet >= 0 ? edits.Fleet.Name[fleet] : field.GetName(want, i)),
                      "name");
        }
    }
    return 0;
}
