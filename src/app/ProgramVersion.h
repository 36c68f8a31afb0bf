#pragma once
// Which program this is, as the build stamped it: `git describe` of the sources it was built from (with -dirty for
// uncommitted changes), or "unversioned" where there is no git. Replays carry it: another program may play a run
// another way.

const char *ProgramVersion();
