// LoadedSave: the one save that the editor's screens have open. The file
// chooser puts its path in, the main menu fills it from the file and writes
// its edits back, and the editors change its fields in memory; it lives for
// the whole run.
#pragma once

#include "save/OpenSave.h"

extern OpenSave LoadedSave;
