#pragma once

#include "foundation/VLKException.h"
#include "taglib/model/Stream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class TDRVAbstractFile;
class TDRVAbstractTagClass;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// The target's own entry; LLVMFuzzerTestOneInput wraps it with the allocation guard.
int testOneInput(const uint8_t* data, size_t size);

// In the fuzz build no single allocation may exceed the input's size times this, plus
// AllocationSlack: a parser that sizes a buffer by a field of the file must check the field
// against what the file holds.
constexpr size_t AllocationFactor = 8;
constexpr size_t AllocationSlack = size_t(16) << 20;

// The input as bytes; a deep copy, so that a parser that keeps a reference past the call is caught.
inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs a parse step. The library's own exceptions are the documented answer to a hostile file;
// anything else escapes, and the fuzzer reports it as a crash.
template <typename Step>
void tolerate(Step&& step)
{
    try {
        step();
    } catch (const EVLKException&) {
    }
}

// Reads everything a loaded tag offers (every field's text and XML line, every property of its
// getter) and writes it back to memory: a tag that loads but cannot be shown or saved is as
// broken as one that crashes while loading.
void exerciseTag(TDRVAbstractTagClass& tag);

// A whole file, or nothing when it cannot be read; a file written whole, or false.
QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

// A path in this process's private temporary folder.
QString scratchPath(const QString& name);

// Removes what the last input made a parser write into the temporary folder.
void emptyScratchFolder();

// Reads everything an analyser offers after a load.
void exerciseFile(TDRVAbstractFile& file);

} // namespace fuzz
