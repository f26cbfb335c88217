#pragma once

#include "foundation/VLKException.h"

// A file that exists could not be opened; callers tell it apart from other failures (a file
// held by another program is worth retrying, a damaged one is not).
class EFOpenError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EFOpenError"; }
};

// A file could not be created (a folder that does not exist or is not writable).
class EFCreateError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EFCreateError"; }
};
