// Widget and PDF tests under Google Test: the offscreen platform and a fixed
// locale, as the other window suites have them.
#include <gtest/gtest.h>

#include <QApplication>

#include "guitest.h"

int main(int argc, char* argv[])
{
    guitest::prepareEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    guitest::useFixedLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
