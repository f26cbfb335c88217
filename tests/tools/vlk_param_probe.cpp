// Prints the program parameters the helper class finds by name, for the tests that start it
// with parameters of their choosing.

#include "foundation/DRVClassHelper.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const char* name : { "LANG", "mode", "missing" })
        std::printf("%s[%s]\n", name, qPrintable(TDRVClassHelper::GetParamValue(QString::fromLatin1(name))));
    return 0;
}
