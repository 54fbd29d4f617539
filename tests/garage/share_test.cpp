#include "scratch.h"
