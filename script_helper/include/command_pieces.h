// The fixed pieces between the fields of the host commands, as values. A script helper builds
// them once, with itself, so that appending one to a command text makes no value for it; each
// lives inside its value, off the heap. Verb pieces ("TP '", "CD '", ...) start a command text
// and need no value of their own.
#pragma once

#include "vrix_string.h"

struct command_pieces {
    const vrix_string equals = "=";           // between a property and its value
    const vrix_string fieldBreak = "' '";     // closes one quoted field and opens the next
    const vrix_string closingQuote = "'";     // closes the last quoted field
    const vrix_string openingField = " '";    // opens a further quoted field
    const vrix_string pathSeparator = "/";    // between the path prefix and a file name
};
