#include "foundation/XPSorter.h"

TXPSorter::TXPSorter()
{
    // The C locale compares code points only, natural order included; English collation does not.
    if (FCollator.locale().language() == QLocale::C)
        FCollator.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    FCollator.setNumericMode(true);
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

int TXPSorter::XPSort(const QString& AString1, const QString& AString2) const
{
    return FCollator.compare(AString1, AString2);
}

bool TXPSorter::XPSortingAvailable()
{
    return TXPSorter().XPSortingPossible();
}
