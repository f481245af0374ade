// The control case of upward_include.cpp: the data layer's own header compiles alone.
#include "data/Pdm.h"
