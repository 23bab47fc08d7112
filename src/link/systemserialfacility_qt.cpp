/*
 * Each call makes a new QSerialFacility; the caller takes it over.
 */
#include "systemserialfacility.h"

#include "qserialfacility.h"

SerialFacility *NewSystemSerialFacility() {
    return new QSerialFacility;
}
