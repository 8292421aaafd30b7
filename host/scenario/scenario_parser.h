// Reads scenario files (the language is in docs/scenarios.md) into steps.
#pragma once

#include "scenario/scenario.h"
