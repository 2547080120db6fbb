// The main function of a window test: our application object (with its default display of
// exceptions), then the Qt Test run of one test class.
#pragma once

#include "app/MeridianApplication.h"
#include "tests/app/FormTestSupport.h"

#include <QTest>

#define MERIDIAN_QTEST_MAIN(TestClass)                                                             \
    int main(int argc, char** argv) {                                                              \
        TMeridianApplication application(argc, argv);                                              \
        PrepareTestProcess();                                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
