#pragma once

#include "serialdevices.h"

// The bindings of Com1 to Com4 kept between runs (QSettings), shared by the window and the
// command-line tool.
namespace DeviceBindings {
// The binding of Com n (1 to 4); the default binding when none is stored.
DeviceBinding load(int comNumber);
// What Com n opens in this run: a path given on the command line (non-empty) wins over the
// stored binding.
DeviceBinding forRun(int comNumber, const QString &commandLinePath);
// Stores the binding of Com n; a default binding removes what was stored. Without a usable home
// folder (HomeFolderProblem) nothing is stored or loaded.
void store(int comNumber, const DeviceBinding &binding);
} // namespace DeviceBindings
