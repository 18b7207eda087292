// Puts every test seam (save/TestSeams.h) back as it was when the guard was
// made: a test or a fixture that sets seams holds one, and leaves them as it
// found them however it ends.
#pragma once

#include "save/TestSeams.h"

class SeamsGuard {
public:
    SeamsGuard() : Saved_(Seams()) {}
    ~SeamsGuard() { Seams() = Saved_; }
    SeamsGuard(const SeamsGuard&) = delete;
    SeamsGuard& operator=(const SeamsGuard&) = delete;

private:
    TestSeams Saved_;
};
