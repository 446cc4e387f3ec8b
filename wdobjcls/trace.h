// The trace line every method implementation of the class starts with,
// printed while SOM_TraceLevel is above 0.
#pragma once

#include "wps/som.h"

#define OM_TRACE(className, implementation)                                                  \
  do {                                                                                       \
    if (SOM_TraceLevel > 0)                                                                  \
      somPrintf("\"%s\": %d:\tIn %s:%s \n", __FILE__, __LINE__, className, implementation);  \
  } while (0)
#define OM_METHOD_DEBUG(implementation) OM_TRACE("KSObjMan", implementation)
#define OMM_METHOD_DEBUG(implementation) OM_TRACE("M_KSObjMan", implementation)
