#pragma once

#include <QString>

// The user's home folder holds what the programs keep between runs unless told otherwise: the
// race journal and the port bindings. It is usable when it is named, absolute, not the file
// system's root, and an existing folder; nothing is ever created in its place. Empty when it is
// usable, else why not, in a few words ("HOME is not set").
QString HomeFolderProblem();
