#pragma once

#include "foundation/VLKException.h"

// A text that does not read as the number or date asked for.
class EConvertError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EConvertError"; }
};
