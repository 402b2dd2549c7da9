#pragma once
// The colours of the log's coloured lines (0x00BBGGRR): errors dark red, hints and
// completed steps dark green. Every coloured log line names one of these.
#include "platform/colorref.h"

inline constexpr COLORREF kErrorColour = 0x000070;
inline constexpr COLORREF kHintColour = 0x007000;
