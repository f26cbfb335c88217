/*
 * Shared helpers for the analyser tests. VLK_NEED_TOOLS skips a test, or fails it when
 * VLK_REQUIRE_TOOLS=1, if outside programs are missing. check runs a TMPEGCheckerObject on one
 * file and keeps the quality text, rating, report text and parsed report in a Checked. Tests then
 * query the report by element path or by XPath.
 */
#pragma once

#include "analyser/MPEGCheckerObjectUnit.h"
#include "foundation/MSXMLHelper.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

// Skips a test whose outside programs are missing, or fails it when VLK_REQUIRE_TOOLS=1.
#define VLK_NEED_TOOLS(...)                                                                            \
    do {                                                                                               \
        const QString missing_ = vlktest::missingTools({ __VA_ARGS__ });                               \
        if (!missing_.isEmpty()) {                                                                     \
            if (vlktest::toolsRequired())                                                              \
                FAIL() << "missing " << missing_.toStdString();                                        \
            GTEST_SKIP() << "needs " << missing_.toStdString();                                        \
        }                                                                                              \
    } while (false)

namespace analysertest {

// One check of a file with reporting on, with its report parsed for questions.
struct Checked {
    QString quality;
    TQualityRating rating = qrNotScanned;
    QString report;
    TBitrateItem bitrates;
    // A shared pointer, so copies of Checked returned by value share one parsed document.
    std::shared_ptr<XmlDocument> doc = std::make_shared<XmlDocument>();

    // The value attribute of a report element, e.g. value("MPEGHeader/NumberOfSyncs").
    QString value(const QString& path) const
    {
        return doc->selectSingleNode(QStringLiteral("/Analysis/") + path + QStringLiteral("/@value")).text();
    }
    // Reads the value attribute as a number. Text that is not a number gives 0.
    qint64 number(const QString& path) const { return value(path).toLongLong(); }
    // Takes a full XPath, unlike value and number, which are relative to /Analysis.
    QStringList texts(const QString& xpath) const
    {
        QStringList out;
        for (const XmlNode& n : doc->selectNodes(xpath))
            out.append(n.text());
        return out;
    }
};

inline Checked check(TMPEGCheckerObject& checker, const QString& path)
{
    Checked c;
    // CheckMPEG runs first. Rating and ExtractReport read what that run left in the checker, and
    // the report text is then parsed into doc.
    c.quality = checker.CheckMPEG(path, &c.bitrates, false);
    c.rating = checker.Rating();
    c.report = checker.ExtractReport();
    c.doc->loadXML(c.report);
    return c;
}

inline Checked check(const QString& path)
{
    // A new checker for each call, so no state from an earlier file carries over.
    TMPEGCheckerObject checker;
    return check(checker, path);
}

} // namespace analysertest
