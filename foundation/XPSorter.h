#pragma once

#include <QCollator>
#include <QString>

// Natural-order comparison of names ("Track 2" before "Track 10"), without regard to case.
class TXPSorter {
public:
    TXPSorter();

    int XPSort(const QString& AString1, const QString& AString2) const;
    bool XPSortingPossible() const { return FCollator.numericMode(); }
    // Whether the system's collation offers natural order.
    static bool XPSortingAvailable();

private:
    QCollator FCollator;
};
