/*
 * Runs a Qt Test object either as the command line asks or with its test functions in a seeded
 * shuffle. run() passes the arguments on untouched when the variable is empty or a function is
 * named. Otherwise it settles a seed and appends the names from shuffledFunctions() to the
 * arguments, because Qt Test runs named functions in the order given.
 */
#include "testorder.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QtTest/QtTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace testorder {

namespace {

// The functions Qt Test would run, in declaration order: private slots
// without parameters, less the fixture's own and the data functions.
QList<QByteArray> testFunctions(const QMetaObject& meta)
{
    QList<QByteArray> names;
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0 ||
            m.returnMetaType() != QMetaType::fromType<void>())
            continue;
        const QByteArray name = m.name();
        if (name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
            name == "cleanup")
            continue;
        names << name;
    }
    return names;
}

// Whether the command line names functions to run: an argument that is
// neither an option nor the value of one.
bool namesFunctions(int argc, char** argv)
{
    static const QList<QByteArray> withValue{"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
                                             "-platform", "-style", "-repeat"};
    // With "-o out.txt" the file name is skipped and the answer is false; "-o out.txt someTest"
    // gives true.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (withValue.contains(arg))
            ++i;
        else if (!arg.startsWith('-'))
            return true;
    }
    return false;
}

} // namespace

QList<QByteArray> shuffledFunctions(const QMetaObject& meta, unsigned long long seed)
{
    QList<QByteArray> names = testFunctions(meta);
    std::mt19937_64 random(seed);
    // The standard fixes the engine's numbers but not how std::shuffle uses them, so another
    // standard library may give another order for the same seed.
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

int run(QObject& test, int argc, char** argv)
{
    const QByteArray wanted = qgetenv("VELTRANE_TEST_SHUFFLE");
    if (wanted.isEmpty() || namesFunctions(argc, argv))
        return QTest::qExec(&test, argc, argv);

    bool isNumber = false;
    unsigned long long seed = wanted.toULongLong(&isNumber);
    // The flag decides, not the value, so 0 is a usable seed; text such as "yes" gets two 32-bit
    // draws joined into 64 bits.
    if (!isNumber)
        seed = (static_cast<unsigned long long>(std::random_device{}()) << 32) | std::random_device{}();
    QList<QByteArray> names = shuffledFunctions(*test.metaObject(), seed);
    std::fprintf(stderr, "%s: test functions shuffled, VELTRANE_TEST_SHUFFLE=%llu runs this order again\n",
                 test.metaObject()->className(), seed);
    std::fflush(stderr);

    std::vector<char*> args(argv, argv + argc);
    // By reference: args keeps pointers into these names' own buffers, so names must stay alive
    // and unchanged until qExec returns.
    for (QByteArray& name : names)
        args.push_back(name.data());
    return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
}

} // namespace testorder
