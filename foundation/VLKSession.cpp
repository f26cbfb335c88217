/*
 * Fills the fixed audio-file filter and records whether .NET 3.5 is installed; the path and
 * framework locals are then dropped.
 */
#include "foundation/VLKSession.h"

#include "foundation/DRVClassHelper.h"

TVLKSession::TVLKSession()
    : FAllAudioFilesFilter(
        QStringLiteral("*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;"
                       "*.m4b;*.wav;*.wave;*.wv;*.wvc;*.aac;*.cue"))
{
    QString path, frameworks;
    FDotNet35Installed = TDRVClassHelper::IsDotNetInstalled(QStringLiteral("3.5"), path, frameworks);
}
