/*
 * Runs one CaptureSnapshot between two fixed paths inside FileWorkFailure, which turns a failure
 * into message text. The result is empty on success, so a box appears over parent only when the
 * capture failed.
 */
#include "screens/SnapshotCapture.h"

#include "files/SaveError.h"
#include "scenario/ScenarioChange.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QString>

namespace {

// The developer's folder of the capture (Windows paths, kept as written).
constexpr QStringView kCaptureSourcePath = u"b:\\qmt\\S042.fts";
constexpr QStringView kCaptureSnapshotPath = u"b:\\qmt\\C42.BaK";

} // namespace

void CaptureSnapshotFromFixedPaths(QWidget* parent) {
    if (const auto failure = Screens::FileWorkFailure(Screens::kSnapshotCaptureWork, [] {
            CaptureSnapshot(kCaptureSourcePath.toString(), kCaptureSnapshotPath.toString());
        })) {
        Screens::ShowErrorMessage(parent, *failure);
    }
}
