#pragma once

// The file kinds, chosen from the upper-cased file extension. Kept below the tag library because
// the helper classes tell a file's kind by its extension too; the ordinals are fixed because
// settings and tags store them as numbers.
enum class TDRVAudioFileFileTypes : int {
    aftUnknown = 0,
    aftMPEG = 1,
    aftOGG = 2,
    aftFLAC = 3,
    aftMPEGPlus = 4,
    aftWMA = 5,
    aftMonkey = 6,
    aftAAC = 7,
    aftID3v2Cache = 8,
    aftM4A = 9,
    aftCDA = 10, // never chosen by extension
    aftLyrics3Cache = 11,
    aftCustomMedia = 12, // never chosen by extension
    aftWAVE = 13,
    aftWavePack = 14
};
