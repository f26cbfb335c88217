#pragma once

#include <QString>
#include <QtGlobal>

// The verdict of one analysed file.
enum TQualityRating : quint8 { qrNotScanned, qrGood, qrMedium, qrPoor, qrBad };

// The result of one analysed file; also the data of a row of the analyser's file list.
struct TMPEGNode {
    TQualityRating Quality = qrNotScanned;
    QString Filename;
    QString Report;
    bool IllegalStartData = false;
    bool CBRButVBR = false;
    quint32 SyncErrors = 0;
    bool BadLastFrame = false;
    int BRCIndex = -1;
    bool BadAPICTags = false;
    quint32 StartOffset = 0;
    quint32 Bitrate = 0;
    bool NullFile = false;
    bool BadAPE = false;
    quint32 FileSize = 0;
    bool BrokenXINGHeader = false;
    bool VBRFile = false;
    bool FLACHasID3v2 = false;
    QString FLACError;
    QString FLACState;
    bool HasFLACError = false;
    bool IsVBRButNotDetected = false;
    // Why a file could not be scanned (it could not be read, or is a folder); empty otherwise.
    QString ScanError;
};

// The list object in which the worker hands one result to the window.
struct TMPEGAnalyzeItem {
    TMPEGNode Item;
};
