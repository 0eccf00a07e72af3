// Small routines several parts of the program share.
#include "diverse/Diverse.h"
