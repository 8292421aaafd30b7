// debugOut: one diagnostic line, its placeholders filled, to the debugger output.
#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include "vrix_debug_output.h"
#endif

#include "vrix_script_helper.h"

void vrix_script_helper::debugOut(const vrix_string& format, const vrix_string& a1,
                                  const vrix_string& a2, const vrix_string& a3,
                                  const vrix_string& a4, const vrix_string& a5,
                                  const vrix_string& a6, const vrix_string& a7,
                                  const vrix_string& a8, const vrix_string& a9) {
    // Nine fills in order: the k-th argument goes to %k, and a fill whose number the format
    // lacks changes nothing; text put in by one fill is not searched for placeholders by the
    // next.
    const vrix_string line =
        format.arg(a1).arg(a2).arg(a3).arg(a4).arg(a5).arg(a6).arg(a7).arg(a8).arg(a9);
    // Written as it is: no prefix, time stamp or line end.
    OutputDebugStringA(line);
}
