/*
 * Hands each caller the same mutable object, built on first use.
 */
#include "files/TestSeams.h"

TestSeams& Seams() {
    static TestSeams seams;
    return seams;
}
