// The stream checker on a whole file: whatever the bytes, a verdict and a well-formed report, or
// the library's own exception for a file it cannot read.
#include "analyser/MPEGCheckerObjectUnit.h"
#include "foundation/MSXMLHelper.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

#include <cstdlib>

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("check.mp3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    static TMPEGCheckerObject checker; // reused across files, as the analysis worker does
    TBitrateItem bitrates;
    QString verdict;
    bool raised = true;
    fuzz::tolerate([&] {
        verdict = checker.CheckMPEG(path, &bitrates, false);
        raised = false;
    });
    if (raised) {
        fuzz::emptyScratchFolder();
        return 0;
    }
    if (verdict.isEmpty() || checker.Rating() == qrNotScanned)
        std::abort();
    XmlDocument report;
    if (!report.loadXML(checker.ExtractReport()))
        std::abort();
    fuzz::emptyScratchFolder();
    return 0;
}
