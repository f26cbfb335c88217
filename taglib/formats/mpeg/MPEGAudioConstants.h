#pragma once

#include <QString>

#include <array>

// Names of the ids found in an MPEG audio frame header, indexed by the id. The emphasis and
// channel-mode names are not used by the analyser itself; displays of the stream read them.
inline const std::array<QString, 4> MPEG_VERSION
    = { QStringLiteral("MPEG 2.5"), QStringLiteral("MPEG ?"), QStringLiteral("MPEG 2"), QStringLiteral("MPEG 1") };
inline const std::array<QString, 4> MPEG_LAYER
    = { QStringLiteral("Layer ?"), QStringLiteral("Layer III"), QStringLiteral("Layer II"), QStringLiteral("Layer I") };
inline const std::array<QString, 4> MPEG_EMPHASIS
    = { QStringLiteral("None"), QStringLiteral("50/15 ms"), QStringLiteral("Unknown"), QStringLiteral("CCIT J.17") };
inline const std::array<QString, 5> MPEG_CM_MODE = { QStringLiteral("Stereo"), QStringLiteral("Joint Stereo"),
    QStringLiteral("Dual Channel"), QStringLiteral("Mono"), QStringLiteral("Unknown") };

// Version ids (bits 4-3 of header byte 1) and layer ids (bits 2-1).
constexpr int MPEG_VERSION_2_5 = 0;
constexpr int MPEG_VERSION_UNKNOWN = 1;
constexpr int MPEG_VERSION_2 = 2;
constexpr int MPEG_VERSION_1 = 3;
constexpr int MPEG_LAYER_UNKNOWN = 0;
constexpr int MPEG_LAYER_III = 1;
constexpr int MPEG_LAYER_II = 2;
constexpr int MPEG_LAYER_I = 3;
constexpr int MPEG_CM_MONO = 3;

// Encoder ids guessed from the stream, indexes of MPEG_ENCODER.
constexpr int MPEG_ENCODER_UNKNOWN = 0;
constexpr int MPEG_ENCODER_XING = 1;
constexpr int MPEG_ENCODER_FHG = 2;
constexpr int MPEG_ENCODER_LAME = 3;
constexpr int MPEG_ENCODER_BLADE = 4;
constexpr int MPEG_ENCODER_GOGO = 5;
constexpr int MPEG_ENCODER_SHINE = 6;
inline const std::array<QString, 7> MPEG_ENCODER = { QStringLiteral("Unknown"), QStringLiteral("Xing"),
    QStringLiteral("FhG"), QStringLiteral("LAME"), QStringLiteral("Blade"), QStringLiteral("GoGo"),
    QStringLiteral("Shine") };
