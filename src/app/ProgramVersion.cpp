/*
 * Gives callers the stamp the build put in BuildStamp.h.
 */
#include "app/ProgramVersion.h"

#include "app/BuildStamp.h"

const char *ProgramVersion() {
    return kBuildStamp;
}
