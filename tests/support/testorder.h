#pragma once

#include <QByteArray>
#include <QList>

class QObject;
struct QMetaObject;

namespace testorder {

// The test functions Qt Test would run for `meta`, in the order `seed` gives.
QList<QByteArray> shuffledFunctions(const QMetaObject& meta, unsigned long long seed);

// Runs a Qt Test object as QTest::qExec does. With VELTRANE_TEST_SHUFFLE
// set and no test function named on the command line, its test functions
// run in an order shuffled by a seed: the variable's value when it is a
// number, else a fresh one. The seed is printed first, so that a failure
// can be run again in the same order.
int run(QObject& test, int argc, char** argv);

} // namespace testorder
