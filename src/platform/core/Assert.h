/*
 * Checks a condition at run time and, when it fails, logs the source file, the line and the given
 * message. GAME_CHECKED_BUILD decides whether the program then aborts or carries on.
 */
#pragma once
// Broken invariants are our own bugs: abort in checked builds, log and carry on in release.

#include "platform/core/Log.h"

#include <cstdlib>
#include <string>

#if defined(GAME_CHECKED_BUILD)
// The do-while wrapper makes the macro one statement, so it fits an unbraced if with an else after
// it. msg is evaluated only on failure.
#define GAME_ASSERT(cond, msg)                                                                                         \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            ::platform::Log::Error("assert", std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " + (msg));   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
#else
// cond is evaluated here too, so its side effects are the same in both builds.
#define GAME_ASSERT(cond, msg)                                                                                         \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::platform::Log::Error("assert", std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " + (msg));   \
    } while (0)
#endif
