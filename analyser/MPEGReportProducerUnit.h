#pragma once

#include "analyser/V2DataTypesUnit.h"

#include <QString>

// Renders analysis reports to HTML pages with the stylesheet "mpega.xsl" of the user's templates
// folder, and writes the fixed page of a FLAC test. Every function answers an empty text on any
// failure. Used on the user-interface thread.
class TMPEGReportProducer {
public:
    TMPEGReportProducer() = delete;

    // Renders the XML report AInData into ADefaultFilename (UTF-8 with a byte-order mark); answers
    // ADefaultFilename.
    static QString CreateReport(const QString& AInData, const QString& ADefaultFilename);
    static QString CreateFLACReport(const TMPEGNode& AData, const QString& ADefaultFilename);
    // Makes sure the templates folder holds AName + ".xsl", writing the program's own copy from
    // its resources when it is missing (never over a user's copy), and answers its text.
    static QString LoadXSLFromResource(const QString& AName, const QString& ASection);

    // A new name "mp3a_{GUID}.html" in this process's own folder for report pages, which lives
    // below the temporary path and is removed with its content when the process ends.
    static QString TemporaryPageName();
    // Removes that folder now (the analyser window does so when it closes); a later page makes a new one.
    static void RemoveTemporaryPages();
};
