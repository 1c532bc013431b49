#pragma once
// A county adjacency file in which n counties of Alabama ("C0" … ) all touch one another, in
// the layout of the public list. Header-only: the county tests and measurements share it.
#include <QString>

inline QString countyCliqueFileText(int n)
{
    QString text;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b)
                text += QStringLiteral("\"C%1 County, AL\"\t%1\t\"C%2 County, AL\"\t%2\n").arg(a).arg(b);
    return text;
}
