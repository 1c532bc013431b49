/*
 * Gives tests their source folder, fixed when they are compiled.
 */
#include "support/TestSources.h"

QString testSourceFolder()
{
    return QStringLiteral(QL_TEST_SOURCE_DIR);
}
