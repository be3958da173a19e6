// Calls a registered script routine by name the way compiled code does: a
// one-off script pushes the result slots, then the arguments with argument 1
// pushed last, runs CALLAPP on its main thread and ends; the caller gets that
// thread's stack, bottom first: the highest-numbered slot first, then the
// others, then the arguments. Needs the script module started.
#pragma once

#include <string>
#include <vector>

#include "fwkScript.h"

std::vector<scriptValue> RoutineCall(const std::string& name, const std::vector<scriptValue>& arguments,
                                     int32_t resultSlots);
