/*
 * Holds the single definition behind the header's extern declaration.
 */
#include "screens/LoadedSave.h"

OpenSave LoadedSave;
