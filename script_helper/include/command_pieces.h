// The fixed pieces of the host commands, as values: the pieces between the fields of the texts
// built by concatenation, and the formats of those filled with arg. A script helper builds them
// once, with itself, so that a command makes no value for any of them; each lives inside its
// value, off the heap. Verb pieces ("TP '", "CD '", ...) start a concatenated text and need no
// value of their own.
#pragma once

#include "vrix_string.h"

struct command_pieces {
    const vrix_string equals = "=";           // between a property and its value
    const vrix_string fieldBreak = "' '";     // closes one quoted field and opens the next
    const vrix_string closingQuote = "'";     // closes the last quoted field
    const vrix_string openingField = " '";    // opens a further quoted field
    const vrix_string pathSeparator = "/";    // between the path prefix and a file name

    // Formats, each placeholder filled by one arg in placeholder order.
    const vrix_string crosspointFormat = "RC %1 %2 %3 ',%4' %5";
    const vrix_string flagSet = "1";      // the fifth field of "RC"
    const vrix_string flagClear = "0";
    const vrix_string routerNameFormat = "RN %1 %2 %3";
    const vrix_string deviceFormat = "SD '%1'";
    const vrix_string idListFormat = "XI '%1' '%2'";
};
