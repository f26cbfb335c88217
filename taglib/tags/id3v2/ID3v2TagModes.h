#pragma once

#include <QtGlobal>

#include <initializer_list>

// Options that steer how an ID3v2 tag is read and written. The set is stored as one byte, bit i
// standing for the mode of ordinal i, so the ordinals must not change.
enum TID3v2TagMode {
    tmCompatible = 0,
    tmTrueID3v24 = 1,
    tmSaveID3v24 = 2,
    tmSavePCDJBPM = 3,
    tmSaveMMJBRating = 4,
    tmSaveOnlyDifferingSO = 5,
    tmNoFrameConversion = 6,
    tmSaveUnicode = 7,
};

class TID3v2TagModes {
public:
    constexpr TID3v2TagModes() = default;
    constexpr TID3v2TagModes(std::initializer_list<TID3v2TagMode> modes)
    {
        for (TID3v2TagMode mode : modes)
            m_bits |= bit(mode);
    }
    static constexpr TID3v2TagModes fromByte(quint8 bits)
    {
        TID3v2TagModes modes;
        modes.m_bits = bits;
        return modes;
    }

    constexpr bool contains(TID3v2TagMode mode) const { return (m_bits & bit(mode)) != 0; }
    constexpr void include(TID3v2TagMode mode) { m_bits |= bit(mode); }
    constexpr void exclude(TID3v2TagMode mode) { m_bits &= quint8(~bit(mode)); }
    constexpr quint8 toByte() const { return m_bits; }
    constexpr bool operator==(const TID3v2TagModes&) const = default;

private:
    static constexpr quint8 bit(TID3v2TagMode mode) { return quint8(1u << unsigned(mode)); }
    quint8 m_bits = 0;
};
