#include "file_utilities.h"
