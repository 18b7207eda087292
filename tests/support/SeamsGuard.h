// Puts a layer's test seams back as they were when the guard was made: a test
// or a fixture that sets seams holds one, and leaves them as it found them
// however it ends. SeamsGuard is the guard of the file layer's seams
// (files/TestSeams.h); SeamGuard guards any other layer's, given its seams.
#pragma once

#include "files/TestSeams.h"

template <class Seams> class SeamGuard {
public:
    explicit SeamGuard(Seams& seams) : Seams_(seams), Saved_(seams) {}
    ~SeamGuard() { Seams_ = Saved_; }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

private:
    Seams& Seams_;
    Seams Saved_;
};

class SeamsGuard : public SeamGuard<TestSeams> {
public:
    SeamsGuard() : SeamGuard(Seams()) {}
};
