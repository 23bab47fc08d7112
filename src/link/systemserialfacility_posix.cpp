/*
 * Each call makes a new PosixSerialFacility; the caller takes it over.
 */
#include "systemserialfacility.h"

#include "posixserialfacility.h"

SerialFacility *NewSystemSerialFacility() {
    return new PosixSerialFacility;
}
