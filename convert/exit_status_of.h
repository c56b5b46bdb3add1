// The converter's exit status for how an engine's job ended: one mapping from
// a Status's kind to the statuses --help states, for every kind of job.
#pragma once

#include "engine/status.h"

int ExitStatusOf(const Status& status);
