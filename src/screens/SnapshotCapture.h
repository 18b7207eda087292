// Snapshot capture: the main menu's hidden "File" button, a developer's tool
// that builds a scenario snapshot file from a save file at a fixed place.
#pragma once

class QWidget;

// Builds the snapshot "b:\qmt\C42.BaK" from the save "b:\qmt\S042.fts",
// whatever save is open in the editor. A failure is shown as a message over
// parent; success shows nothing.
void CaptureSnapshotFromFixedPaths(QWidget* parent);
