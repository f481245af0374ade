// Compiled with the data layer's include folder only: the widget header above it must not
// be found. The build of this file is expected to fail.
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
