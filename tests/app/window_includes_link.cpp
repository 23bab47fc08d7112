// A file of a window target that reaches past the session for the link beneath it. It must not
// compile: app_window_sees_no_link builds it and passes only on the missing header.
#include "frmmain.h"

#include "clocklink.h"
